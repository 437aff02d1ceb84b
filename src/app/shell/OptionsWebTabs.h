#pragma once

// Page 10 of the options dialog over the main window's web panels: the page lists working copies of the panels, and
// its Apply replaces the panels by them, sends their accounts, writes the panel file and rebuilds the panel tabs.

#include "app/dialogs/options/OptionsValues.h"
#include "app/services/MainRecords.h"

#include <vector>

namespace zam::app {

class IUserNotices;
class OptionsStoreAdapter;
namespace web {
class IWebServices;
class WebPanelArea;
} // namespace web

options::WebTab WebTabOfPanel(const TWebPanel &panel);
// The saved copies in their order; what the page does not show (login type, own account, ...) is kept from the
// panel of the same id.
std::vector<TWebPanel> PanelsOfWebTabs(const std::vector<options::WebTab> &tabs, const std::vector<TWebPanel> &old);

// Sets the options store's web-tab hooks to the panels of this area, its accounts dialog over the services' own
// login, and the notices (all outliving the options dialog).
void ConnectOptionsWebTabs(OptionsStoreAdapter &store, web::WebPanelArea &panels, web::IWebServices &services,
                           IUserNotices &notices);

} // namespace zam::app
