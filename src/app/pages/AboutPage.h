#pragma once

#include "app/pages/LazyPage.h"

class QLabel;

// The about page "关于" (TabSheet5): the program's title and version, the support mail link and the link
// to the help document.
class TAboutPage : public TLazyPage {
    Q_OBJECT
public:
    // The support address the mail link shows and opens.
    static constexpr char16_t kSupportMail[] = u"support@potkit.example";

    explicit TAboutPage(QWidget* parent = nullptr);

    void setVersion(const QString& version);

    void labelMailClick();
    void Label33Click();

protected:
    void build() override;

private:
    QString m_version;
    QLabel* labelVersion = nullptr;
    QLabel* labelMail = nullptr;
    QLabel* Label33 = nullptr;
};
