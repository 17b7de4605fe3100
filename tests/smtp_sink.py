"""A loopback SMTP server for the mail tests.

Runs aiosmtpd's Controller on a free loopback port, prints "PORT <n>" when it is ready and serves until
its standard input closes. Every message is written to the folder as NNN.eml (the bytes received) and
NNN.json (the same message decoded by Python's email package), before the server answers 250.
With --login and --password it offers AUTH LOGIN and accepts only that pair.
"""

import argparse
import email
import email.policy
import json
import os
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


def decode(raw, envelope):
    plain = email.message_from_bytes(raw, policy=email.policy.compat32)
    parsed = email.message_from_bytes(raw, policy=email.policy.default)
    to = parsed["To"].addresses[0]
    payload = plain.get_payload(decode=True)
    try:
        text = payload.decode("gb2312")
        strict = True
    except UnicodeDecodeError:
        text = payload.decode("gb2312", errors="replace")
        strict = False
    return {
        "mail_from": envelope.mail_from,
        "rcpt_tos": envelope.rcpt_tos,
        "from": str(parsed["From"]),
        "to_raw": plain["To"],
        "to_name": to.display_name,
        "to_addr": to.addr_spec,
        "subject_raw": plain["Subject"],
        "subject": str(parsed["Subject"]),
        "date": str(parsed["Date"]),
        "mime_version": plain["MIME-Version"],
        "content_type": parsed.get_content_type(),
        "charset": parsed.get_content_charset(),
        "transfer_encoding": plain["Content-Transfer-Encoding"],
        "body_strict_gb2312": strict,
        "body_crlf_only": text.replace("\r\n", "").find("\n") < 0 and text.replace("\r\n", "").find("\r") < 0,
        "body": text.split("\r\n"),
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
