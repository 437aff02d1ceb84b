#pragma once

// The multi-web pane of the work area: pages in tabs with back, forward, refresh and stop, the address box with our
// own lists of typed addresses and favourites, the page titles on the tabs, the status line, and the new windows that
// pages ask for as further tabs.

#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

class QComboBox;
class QLabel;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace zam {
class TWebBrowserWithUI;
}

namespace zam::app::web {

class IWebServices;

class MultiWebPane : public QWidget
{
    Q_OBJECT

public:
    explicit MultiWebPane(IWebServices &services, QWidget *parent = nullptr);

    // Opens an address: in a new tab for tag -1 (an ordinary page) and -3 (a page's new window) or when there is no
    // tab yet, else in the first tab. Nullptr when the address is refused.
    TWebBrowserWithUI *OpenMultiWebTab(const QUrl &url, int tag = -1);

    int PageCount() const;
    int ActiveIndex() const;
    TWebBrowserWithUI *Browser(int index) const;
    TWebBrowserWithUI *ActiveBrowser() const;
    QString TabText(int index) const;
    QString StatusText() const;
    // Whether a page shows nothing (a closed last tab).
    bool IsBlank(int index) const;

    // Toolbar.
    void spbGoClick();
    void spbStopClick();
    void spbPrevClick();
    void spbNextClick();
    void spbRefreshClick();
    void spbAddToNAClick();
    void spbWebCloseClick();
    void SetActive(int index);

    QStringList TypedAddresses() const { return m_typed; }
    QStringList Favourites() const { return m_favourites; }
    QComboBox *AddressBox() const { return cbxURLInputer; }

private:
    void closePage(int index);
    int indexOf(const QObject *browser) const;
    void fillAddressBox();
    void tabClicked(int index);

    IWebServices &m_services;
    QTabBar *TabSetMuiltWeb = nullptr;
    QStackedWidget *pgcMultiWeb = nullptr;
    QComboBox *cbxURLInputer = nullptr;
    QLabel *lblIEStatus = nullptr;
    QToolButton *spbPrev = nullptr;
    QToolButton *spbNext = nullptr;
    QToolButton *spbRefresh = nullptr;
    QToolButton *spbStop = nullptr;
    QToolButton *spbGo = nullptr;
    QToolButton *spbAddToNA = nullptr;
    QToolButton *spbWebClose = nullptr;
    QStringList m_typed;
    QStringList m_favourites;
};

} // namespace zam::app::web
