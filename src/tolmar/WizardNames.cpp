/*
 * Holds the wizard's names as ciphertext and turns them back into text on request. The key text is
 * unscrambled first and set in a cipher by the caller, and that cipher then deciphers the
 * constants one by one.
 */
#include "tolmar/WizardNames.h"

#include "toolkit/ToolSystem.h"

namespace zam::tolmar {

namespace {
// Made with apps/tolmar/cipher_tool.cpp: the key text scrambled under kKeyScramble, and each name enciphered with it.
constexpr int kKeyScramble = 5821;
const char16_t kScrambledKey[] = u"\u0074\u0037\u0011\u0079\u000b\u005b\u003d\u0073\u0032\u0013";

const char kEngineIni[] = "61872DA432ADCD363D6AA1441971FCDB";
const char kTitleIni[] = "18CCCA29CAE701014CC892BF2C9F1242";
const char kAppTitleIni[] = "B2A416EB3F8C4103976D8ED94A64F697";
// Adjacent literals join into one string: 64 digits are 32 bytes, two cipher blocks, while a
// 32-digit name fills one.
const char kServerEntries[] = "0643518781E7982D6868D6600C23A1CA"
                              "E07A57AB481886CCDA8B6B84841F8789";
const char kLoginServerXml[] = "C17C688E5916B6066497C04194A4CCC3"
                               "9E89ABCF8BD7C5DF7693DE883BCC18A7";
const char kDnsIni[] = "763A755F86120EE8AB8D4A444B809431"
                       "80D1552BE025D006A3B6E522CD7DB257";
const char kLoginServerTemplate[] = "5E766B194CDA33B238B488A56B052FBB"
                                    "D9E5D1C4DA547A947FA2ED5E535AAFB1";
const char kReportHost[] = "61E594FD01310765198FD41CFD77096A";
const char kLoginNameXml[] = "B5544653EF4E2828F8699F08B26F00C8"
                             "9E89ABCF8BD7C5DF7693DE883BCC18A7";
} // namespace

QString WizardKeyText()
{
    // The 10 is the number of UTF-16 units in the array, which has no end mark of its own beyond
    // the literal's NUL; it must follow any change of the key.
    return tools::UnscrambleText(kKeyScramble, QString::fromUtf16(kScrambledKey, 10));
}

// The cipher must already be keyed with the text from WizardKeyText.
WizardFileNames WizardFileNames::decode(const AesCipher &c)
{
    auto d = [&c](const char *hex) { return c.DecryptText(QString::fromLatin1(hex)); };
    WizardFileNames n;
    n.EngineIniName = d(kEngineIni);
    n.TitleIniName = d(kTitleIni);
    n.AppTitleIniName = d(kAppTitleIni);
    n.ServerEntriesFileName = d(kServerEntries);
    n.LoginServerXmlName = d(kLoginServerXml);
    n.DnsIniName = d(kDnsIni);
    n.LoginServerTemplateName = d(kLoginServerTemplate);
    n.ReportHost = d(kReportHost);
    n.LoginNameXmlName = d(kLoginNameXml);
    return n;
}

} // namespace zam::tolmar
