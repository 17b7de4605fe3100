"""A loopback SMTP server for the mail tests.

Runs aiosmtpd's Controller on a free loopback port, prints "PORT <n>" when it is ready and serves until
its standard input closes. Every message is written to the folder as NNN.eml (the bytes received) and
NNN.json (the same message decoded by Python's email package), before the server answers 250.
With --login and --password it offers AUTH LOGIN and accepts only that pair.
"""

import argparse
import email
import email.header
import email.policy
import email.utils
import html
import json
import os
import re
import socket
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Keeper:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, "%03d" % self.count)
        raw = envelope.original_content
        with open(base + ".eml", "wb") as f:
            f.write(raw)
        with open(base + ".json.tmp", "w", encoding="utf-8") as f:
            json.dump(decode(raw, envelope), f, ensure_ascii=False)
        os.replace(base + ".json.tmp", base + ".json")
        return "250 OK"


# Mail readers take the label GB2312 for code page 936 (GBK), the character set it names in practice;
# Python's own gb2312 codec is the narrow table and would refuse characters such as 喆.
CODECS = {"gb2312": "gbk"}


def codec(charset):
    charset = (charset or "ascii").lower()
    return CODECS.get(charset, charset)


def unfold(value):
    return re.sub(r"\r?\n[ \t]", " ", value)


def header_text(value):
    """A header value with its RFC 2047 encoded words decoded strictly, each in its own character set."""
    text = ""
    for chunk, charset in email.header.decode_header(unfold(value)):
        text += chunk.decode(codec(charset)) if isinstance(chunk, bytes) else chunk
    return text


def decode(raw, envelope):
    plain = email.message_from_bytes(raw, policy=email.policy.compat32)
    parsed = email.message_from_bytes(raw, policy=email.policy.default)
    to_name, to_addr = email.utils.parseaddr(unfold(plain["To"]))
    payload = plain.get_payload(decode=True)
    charset = codec(parsed.get_content_charset())
    try:
        text = payload.decode(charset)
        strict = True
    except UnicodeDecodeError:
        text = payload.decode(charset, errors="replace")
        strict = False
    lines = text.split("\r\n")
    return {
        "mail_from": envelope.mail_from,
        "rcpt_tos": envelope.rcpt_tos,
        "from": str(parsed["From"]),
        "to_raw": plain["To"],
        "to_name": header_text(to_name),
        "to_addr": to_addr,
        "subject_raw": plain["Subject"],
        "subject": header_text(plain["Subject"]),
        "date": str(parsed["Date"]),
        "mime_version": plain["MIME-Version"],
        "content_type": parsed.get_content_type(),
        "charset": parsed.get_content_charset(),
        "transfer_encoding": plain["Content-Transfer-Encoding"],
        "body_strict": strict,
        "body_crlf_only": text.replace("\r\n", "").find("\n") < 0 and text.replace("\r\n", "").find("\r") < 0,
        "body": lines,
        # What a reader shows of each line once character references are resolved.
        "body_shown": [html.unescape(line) for line in lines],
    }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--folder", required=True)
    parser.add_argument("--login", default="")
    parser.add_argument("--password", default="")
    args = parser.parse_args()

    options = {}
    if args.login:
        def authenticator(server, session, envelope, mechanism, data):
            ok = (mechanism == "LOGIN" and data.login == args.login.encode()
                  and data.password == args.password.encode())
            return AuthResult(success=ok, handled=False)

        options = {"authenticator": authenticator, "auth_required": True, "auth_require_tls": False}
    controller = Controller(Keeper(args.folder), hostname="127.0.0.1", port=free_port(), **options)
    controller.start()
    print("PORT %d" % controller.port, flush=True)
    sys.stdin.read()
    controller.stop()


if __name__ == "__main__":
    main()
