// The recording HTML view that other areas' unit tests fill through the browser helpers.
#include "controls/util/BrowserUtils.h"
#include "controls/web/RecordingHtmlView.h"

#include <gtest/gtest.h>

using namespace zam;

TEST(RecordingHtmlView, RecordsScriptsInOrder)
{
    RecordingHtmlView view;
    view.Url = QUrl("http://127.0.0.1/x");
    view.Title = "t";
    ClearBrowserPage(view);
    AppendHtmlToBrowser(view, "<p>a</p>");
    ASSERT_GE(view.Scripts.size(), 2);
    EXPECT_FALSE(view.LastScript().isEmpty());
    EXPECT_NE(view.Scripts[0], view.LastScript());
    EXPECT_EQ(view.url(), QUrl("http://127.0.0.1/x"));
    EXPECT_EQ(view.title(), "t");
    view.Clear();
    EXPECT_TRUE(view.Scripts.isEmpty());
}
