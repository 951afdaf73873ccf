// Picture import through the real file browser component, driven on the test screen.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/main_wnd.h"
#include "config/photo_list_wnd.h"
#include "emulator/shell/file_browser/file_browser_registration.h"
#include "emulator/shell/file_browser/file_browser_wnd.h"
#include "emulator/toolkit/controls/control_paint.h"
#include "emulator/toolkit/controls/control_style.h"
#include "platform/os/com.h"
#include "platform/os/file_browser.h"
#include "tests/common/pixel_check.h"
#include "tests/config/config_fixture.h"
#include "tests/config/main_wnd_fixture.h"

namespace {

using configtest::OpenMainWndTest;
using configtest::ReadBytes;
using configtest::Utf16File;
using configtest::WriteBytes;
using configtest::WriteSolidPng;

// Drives picture import from the picture list through the file browser and into the settings file,
// then tests the browser component on its own. RunList opens the list and Add opens the browser
// from it; both windows run their own loops, so a step for a window is queued with WhenIdle before
// the tap that opens it, and the tap comes back after the window has closed. Checks inside RunList
// therefore see the open list, and checks after it see what was saved.
class ImportTest : public OpenMainWndTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(emu::RegisterFileBrowser(LUMENFRAME_FILE_BROWSER_LIBRARY));
        WriteSolidPng(Host("Disk/photo/a.png"), 30, 20, 0xFFFF0000);
        WriteSolidPng(Host("Disk/photo/b.png"), 20, 30, 0xFF00FF00);
        // The browser offers this file for its extension although it cannot be decoded, which
        // gives the tests a picture without a thumbnail.
        WriteBytes(Host("Disk/photo/broken.jpg"), "not a picture at all");
        WriteSolidPng(Host("Disk/photo/sub/c.png"), 25, 25, 0xFF0000FF);
        WriteBytes(Host("Disk/photo/notes.txt"), "skipped: not a picture");
        WriteSettings(PictureSettings({u"\\Disk\\photo\\a.png"}, {u"110"}));
        // Runs last, so that the base class starts with the component, the files and the
        // one-picture settings already in place.
        OpenMainWndTest::SetUp();
    }

    // The browser's window, found by its class (it lives in the component's library).
    CMzWnd* BrowserWindow() {
        for (CMzWnd* w : emu::WindowRegistry::AllWindows())
            if (w->GetMzClassName() == std::u16string(u"FileBrowserWnd") && w->IsVisible()) return w;
        return nullptr;
    }
    // Inside the list: presses Add; `inBrowser` runs in the browser's modal loop.
    void Add(std::function<void(CMzWnd&)> inBrowser) {
        // With no step given, nothing is queued. That suits the cases where no browser window
        // opens: a step queued there would find no browser and fail.
        if (inBrowser) {
            m_screen.WhenIdle([this, inBrowser] {
                CMzWnd* browser = BrowserWindow();
                ASSERT_NE(browser, nullptr) << "the file browser is not showing";
                inBrowser(*browser);
            });
        }
        EXPECT_TRUE(m_screen.TapText(u"添加"));
    }
    // Taps the browser's rows for these file names, then a toolbar button.
    void Choose(CMzWnd& browser, const std::vector<std::u16string>& names, const char16_t* button) {
        // A row's text begins with ● when chosen and ○ when not. The || stops at the first form
        // found, so each name is tapped at most once whatever its state.
        for (const std::u16string& name : names)
            EXPECT_TRUE(TapPart(browser, emu::FILEBROWSER_ID_LIST, u"● " + name) ||
                        TapPart(browser, emu::FILEBROWSER_ID_LIST, u"○ " + name))
                << emu::Utf8(name);
        // A null button leaves the browser open, so the caller can look at the marks and choose
        // more.
        if (button) {
            EXPECT_TRUE(TapPart(browser, emu::FILEBROWSER_ID_TOOLBAR, button));
        }
    }
    void RunList(std::function<void(CPhotoListWnd&)> inside) {
        // Queued before the tap below, which enters the list's loop. `inside` must close the list
        // itself by tapping 返回; an ASSERT that fails in this lambda leaves the lambda, not the
        // test.
        m_screen.WhenIdle([this, inside] {
            auto* list = dynamic_cast<CPhotoListWnd*>(m_screen.FrontWindow());
            ASSERT_NE(list, nullptr);
            inside(*list);
        });
        ASSERT_TRUE(m_screen.TapText(u"图片列表--->"));
    }
    // Each import pairs its COM initialisation with its own uninitialisation: with none
    // left over, this thread's next initialisation is the first again.
    static void ExpectComBalanced() {
        // A thread that is already initialised would get S_FALSE here, not S_OK. The check undoes
        // its own initialisation, so it can be repeated between imports.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        CoUninitialize();
    }
    // Reads the second text of each row, which holds the picture's path; the first text holds its
    // phone number.
    static std::vector<std::u16string> Paths(CPhotoListWnd& list) {
        std::vector<std::u16string> out;
        for (int i = 0; i < list.List().GetItemCount(); ++i)
            out.push_back(list.List().GetItem(i)->m_textSecond.C_Str());
        return out;
    }
};

// a.png is already in the list and is chosen again, so the test also shows that a duplicate gets a
// row of its own. c.png lies in a subfolder yet is tapped without opening one: the browser lists
// the files below the start folder too.
TEST_F(ImportTest, ThreeChosenFilesBecomeRowsAtTheEnd) {
    RunList([&](CPhotoListWnd& list) {
        Add([&](CMzWnd& browser) {
            Choose(browser, {u"a.png", u"b.png"}, nullptr);
            // Chosen rows are marked and counted; the text file is not offered.
            EXPECT_TRUE(m_screen.FindText(u"● a.png").has_value());
            EXPECT_TRUE(m_screen.FindText(u"○ broken.jpg").has_value());
            EXPECT_FALSE(m_screen.FindText(u"○ notes.txt").has_value());
            // Two chosen of four offered: a.png, b.png, broken.jpg and sub\c.png. notes.txt is not
            // counted.
            EXPECT_TRUE(m_screen.FindText(u"\\Disk\\photo：已选 2 / 4").has_value());
            Screenshot("config_browser");
            Choose(browser, {u"c.png"}, u"确定");
        });
        EXPECT_EQ(Paths(list), (std::vector<std::u16string>{
                                   u"\\Disk\\photo\\a.png", u"\\Disk\\photo\\a.png",
                                   u"\\Disk\\photo\\b.png", u"\\Disk\\photo\\sub\\c.png"}));
        // Row 0 came from the settings with the number 110, so the checks start at the first
        // imported row. Imported rows have a thumbnail and no phone number.
        for (int i = 1; i < 4; ++i) {
            EXPECT_NE(list.List().GetItem(i)->m_pImage, nullptr) << i;
            EXPECT_TRUE(list.List().GetItem(i)->m_textFirst.IsEmpty()) << i;
        }
        EXPECT_TRUE(list.IsModified());
        EXPECT_TRUE(m_screen.TapText(u"返回"));
    });
    // Compared byte for byte, so the order of the lines counts too: pictures are written from the
    // last to the first, and the total comes just before picture 0, whose path precedes its phone
    // number.
    EXPECT_EQ(ReadBytes(ConfigPath()),
              Utf16File({u"[setting]", u"xGrid=2", u"yGrid=2", u"inflate=0", u"period=0",
                         u"[photo]", u"phone3=", u"path3=\\Disk\\photo\\sub\\c.png", u"phone2=",
                         u"path2=\\Disk\\photo\\b.png", u"phone1=", u"path1=\\Disk\\photo\\a.png",
                         u"total=4", u"path0=\\Disk\\photo\\a.png", u"phone0=110"}));
    ExpectComBalanced();
}

// The mark of a picture that cannot be shown, `size` pixels square on a row's background.
Surface BrokenMark(int size) {
    Surface s(size, size);
    // The row's background goes in first, so that the whole square can be compared with the screen
    // and not just the mark.
    s.FillRect({0, 0, size, size}, emu::style::kCardBack);
    emu::DrawBrokenPicture(s, {0, 0, size, size});
    return s;
}

// The picture that is no picture shows as one that cannot be shown, in the browser and in
// the list it is added to, beside thumbnails that show.
TEST_F(ImportTest, AnUndecodableFileIsAddedWithoutThumbnail) {
    // Finds a row by its text and gives the thumbnail's square, 5 pixels in from the row's top
    // left corner: a row at (0, 100) with size 80 gives (5, 105) to (85, 185). A missing row is
    // reported and yields a square at the screen's corner, so the empty optional is never read.
    auto box = [&](const std::u16string& rowText, int size) {
        std::optional<emu::test::FoundText> row = m_screen.FindText(rowText);
        EXPECT_TRUE(row.has_value()) << emu::Utf8(rowText);
        const RECT r = row ? row->rect : RECT{0, 0, 0, 0};
        return RECT{r.left + 5, r.top + 5, r.left + 5 + size, r.top + 5 + size};
    };
    RunList([&](CPhotoListWnd& list) {
        Add([&](CMzWnd& browser) {
            EXPECT_TRUE(pixelcheck::RegionMatches(m_screen.Pixels(), box(u"○ broken.jpg", 80), BrokenMark(80), {0, 0},
                                                  "browser row", {2}));
            // The height is 20 * 80 / 30 = 53, which leaves about 13 pixels free above and below.
            // The band from 30 to 50 thus lies well inside the red picture.
            const RECT shown = box(u"○ a.png", 80);  // 30 x 20, fitted: 80 x 53 in the middle
            EXPECT_TRUE(pixelcheck::RegionIs(m_screen.Pixels(), {shown.left, shown.top + 30, shown.right, shown.top + 50},
                                             0xFFFF0000, "browser thumbnail", {2}));
            Choose(browser, {u"broken.jpg"}, u"确定");
        });
        ASSERT_EQ(list.List().GetItemCount(), 2);
        EXPECT_EQ(std::u16string(list.List().GetItem(1)->m_textSecond.C_Str()),
                  u"\\Disk\\photo\\broken.jpg");
        EXPECT_EQ(list.List().GetItem(1)->m_pImage, nullptr);
        // Lets the list finish painting its new row before the pixels are read.
        m_screen.RunUntilIdle();
        // At size 110 the picture is 73 high and starts about 18 down, so the band from 45 to 65
        // is inside it.
        const RECT first = box(u"110", 110);  // the row with the phone number 110 and a.png
        EXPECT_TRUE(pixelcheck::RegionIs(m_screen.Pixels(), {first.left, first.top + 45, first.right, first.top + 65},
                                         0xFFFF0000, "list thumbnail", {2}));
        // The new row has no phone number to be found by, so its square is taken from the first
        // one, moved down by a row height of 120: the 110 of the thumbnail and 5 on either side.
        const RECT second = {first.left, first.top + 120, first.right, first.bottom + 120};
        EXPECT_TRUE(pixelcheck::RegionMatches(m_screen.Pixels(), second, BrokenMark(110), {0, 0}, "list row", {2}));
        EXPECT_TRUE(m_screen.TapText(u"返回"));
    });
    // Reads the settings back from disk, which shows that the undecodable file's path was saved
    // and not just kept in the list.
    g_widgetConfig.Reload();
    ASSERT_EQ(g_widgetConfig.picturePaths.size(), 2u);
    EXPECT_EQ(std::u16string(g_widgetConfig.picturePaths[1].C_Str()), u"\\Disk\\photo\\broken.jpg");
}

// Three imports that add nothing run in one opening of the list: cancelled, with a component that
// lacks the dialog interface, and with none registered. Each must leave the single row, the
// unmodified state and the COM balance as they were, so the next starts from the same point.
TEST_F(ImportTest, CancelledBrokenOrAbsentBrowserAddsNothing) {
    const std::string before = ReadBytes(ConfigPath());
    RunList([&](CPhotoListWnd& list) {
        Add([&](CMzWnd& browser) { Choose(browser, {u"b.png"}, u"取消"); });
        EXPECT_EQ(list.List().GetItemCount(), 1);
        EXPECT_FALSE(list.IsModified());
        ExpectComBalanced();
        // A component without the dialog interface: nothing shows, the browser is released.
        ASSERT_TRUE(emu::RegisterFileBrowser(LUMENFRAME_BROWSER_WITHOUT_DIALOG));
        Add(nullptr);
        EXPECT_EQ(list.List().GetItemCount(), 1);
        EXPECT_FALSE(list.IsModified());
        EXPECT_EQ(m_screen.FrontWindow(), &list);
        void* stub = dlopen(LUMENFRAME_BROWSER_WITHOUT_DIALOG, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(stub, nullptr) << "the stand-in component was never loaded";
        auto live = reinterpret_cast<int (*)()>(dlsym(stub, "LfTestLiveBrowsers"));
        ASSERT_NE(live, nullptr);
        // The import got a browser but was refused the dialog interface; zero shows that it
        // released the browser on that path as well.
        EXPECT_EQ(live(), 0);
        dlclose(stub);
        ExpectComBalanced();
        // Without its registration the component cannot be created: no window opens.
        ASSERT_TRUE(emu::UnregisterFileBrowser());
        Add(nullptr);
        EXPECT_EQ(list.List().GetItemCount(), 1);
        EXPECT_FALSE(list.IsModified());
        EXPECT_EQ(m_screen.FrontWindow(), &list);
        ExpectComBalanced();
        EXPECT_TRUE(m_screen.TapText(u"返回"));
    });
    EXPECT_EQ(ReadBytes(ConfigPath()), before);
}

// The screen's dump each time the import asked for a chosen file's name.
std::vector<std::string> g_dumpsAtName;
// The component takes a plain function pointer, which cannot capture anything, so the callback
// reaches the screen and its dumps through globals. The test sets this before it installs the
// callback.
emu::test::TestScreen* g_screenAtName = nullptr;
void DumpAtName(int) { g_dumpsAtName.push_back(g_screenAtName->DumpJson()); }

// While the adding loop runs, the progress pop-up is up with its note and the path of the
// file added last; it is gone once the rows are in.
TEST_F(ImportTest, TheProgressShowsEachFileWhileTheyAreAdded) {
    ASSERT_TRUE(emu::RegisterFileBrowser(LUMENFRAME_BROWSER_SCRIPTED));
    // Loaded here ahead of the import so that both use the same copy of the library's globals: the
    // choice set through this handle is the one the component answers with. The handle stays open
    // until the import is over.
    void* stub = dlopen(LUMENFRAME_BROWSER_SCRIPTED, RTLD_NOW);
    ASSERT_NE(stub, nullptr) << dlerror();
    auto setChoice = reinterpret_cast<void (*)(const char16_t* const*, int, void (*)(int))>(
        dlsym(stub, "LfTestSetChoice"));
    ASSERT_NE(setChoice, nullptr);
    const char16_t* choice[] = {u"\\Disk\\photo\\b.png", u"\\Disk\\photo\\sub\\c.png",
                                u"\\Disk\\photo\\broken.jpg"};
    g_dumpsAtName.clear();
    g_screenAtName = &m_screen;
    setChoice(choice, 3, DumpAtName);
    RunList([&](CPhotoListWnd& list) {
        // The scripted browser's Show returns at once without a window, so there is no browser
        // step to queue. One row from the settings and three chosen files make four.
        Add(nullptr);
        EXPECT_EQ(list.List().GetItemCount(), 4);
        EXPECT_FALSE(m_screen.FindText(u"正在添加图片").has_value()) << "the pop-up stayed up";
        EXPECT_TRUE(m_screen.TapText(u"返回"));
    });
    // Takes the callback out before the handle is closed, so no later request for a name can reach
    // this test's screen.
    setChoice(nullptr, 0, nullptr);
    dlclose(stub);
    ASSERT_EQ(g_dumpsAtName.size(), 3u);
    // The name of file i is asked for before that file is added, so the pop-up still shows file i
    // - 1. At i = 1 it shows b.png and not yet c.png; at i = 0 no file has been added.
    const char* const shownLast[] = {nullptr, "b.png", "c.png"};
    const char* const notYet[] = {"b.png", "c.png", "broken.jpg"};
    for (size_t i = 0; i < 3; ++i) {
        // The front window's part of the dump: windows are listed front first.
        const std::string& dump = g_dumpsAtName[i];
        size_t first = dump.find("\"pid\"");
        // Cuts from the first "pid" key up to the next one. With a single window the second find
        // gives npos, the length becomes huge, and substr stops at the end of the dump.
        std::string front = dump.substr(first, dump.find("\"pid\"", first + 1) - first);
        EXPECT_NE(front.find("\"MzPopupProgress\""), std::string::npos) << i << ": " << front;
        EXPECT_NE(front.find("正在添加图片"), std::string::npos) << i << ": " << front;
        if (shownLast[i]) {
            EXPECT_NE(front.find(shownLast[i]), std::string::npos) << i << ": " << front;
        }
        EXPECT_EQ(front.find(notYet[i]), std::string::npos) << i << ": " << front;
    }
    ExpectComBalanced();
}

// Uses the component directly, without the settings program, and follows its reference count from
// creation to the last release.
TEST(FileBrowserComponent, InterfacesCountsAndRelease) {
    testenv::TempDeviceRoot root;
    emu::test::TestScreen screen;
    ASSERT_TRUE(emu::RegisterFileBrowser(LUMENFRAME_FILE_BROWSER_LIBRARY));
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    IFileBrowser* browser = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FileBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IFileBrowser,
                               reinterpret_cast<void**>(&browser)),
              S_OK);
    ASSERT_NE(browser, nullptr);
    IFileBrowserDialog* dialog = nullptr;
    EXPECT_EQ(browser->QueryInterface(IID_IFileBrowserDialog, reinterpret_cast<void**>(&dialog)),
              S_OK);
    ASSERT_NE(dialog, nullptr);
    // Starts as a non-null value, so the check below can tell that a refused query really cleared
    // it.
    void* other = &other;
    const IID unknownIid = {0x12345678, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
    EXPECT_EQ(browser->QueryInterface(unknownIid, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(browser->GetSelectedCount(), 0);
    EXPECT_EQ(browser->GetSelectedFile(0), nullptr);
    // An empty start folder: nothing to choose, leaving confirms nothing.
    browser->SetStartFolder(u"\\Disk\\nothing");
    screen.WhenIdle([&] { EXPECT_TRUE(screen.TapText(u"取消")); });
    EXPECT_EQ(dialog->Show(), 0);
    EXPECT_EQ(browser->GetSelectedCount(), 0);
    // Both interfaces share one count: creation made it 1 and the dialog query 2, so the releases
    // return 1 and 0. A refused query that had added a reference would show here.
    EXPECT_EQ(dialog->Release(), 1u);
    EXPECT_EQ(browser->Release(), 0u);
    CoUninitialize();

    ASSERT_TRUE(emu::UnregisterFileBrowser());
    // Any non-null value will do, as it is never dereferenced; it makes visible that a failed
    // creation sets the pointer to null.
    browser = reinterpret_cast<IFileBrowser*>(&other);
    EXPECT_TRUE(FAILED(CoCreateInstance(CLSID_FileBrowser, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IFileBrowser, reinterpret_cast<void**>(&browser))));
    EXPECT_EQ(browser, nullptr);
    EXPECT_TRUE(screen.Errors().empty());
}

// Both cases tap the same two rows and differ in the option alone. With multiple choice both files
// remain; with option 0 the second tap replaces the first, leaving B.JPG.png.
TEST(FileBrowserComponent, OptionOneChoosesSeveralOtherwiseOne) {
    testenv::TempDeviceRoot root;
    emu::test::TestScreen screen;
    WriteSolidPng(root.Host("Disk/photo/a.png"), 10, 10, 0xFFFF0000);
    WriteSolidPng(root.Host("Disk/photo/B.JPG.png"), 10, 10, 0xFF00FF00);
    ASSERT_TRUE(emu::RegisterFileBrowser(LUMENFRAME_FILE_BROWSER_LIBRARY));
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    struct Case {
        int option;
        std::vector<std::u16string> chosen;
    };
    const Case cases[] = {
        {FILE_BROWSER_MULTISELECT, {u"\\Disk\\photo\\a.png", u"\\Disk\\photo\\B.JPG.png"}},
        {0, {u"\\Disk\\photo\\B.JPG.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        IFileBrowser* browser = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_FileBrowser, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IFileBrowser, reinterpret_cast<void**>(&browser)),
                  S_OK);
        IFileBrowserDialog* dialog = nullptr;
        ASSERT_EQ(browser->QueryInterface(IID_IFileBrowserDialog, reinterpret_cast<void**>(&dialog)),
                  S_OK);
        browser->SetStartFolder(u"\\Disk\\photo");
        browser->SetOption(c.option);
        // Queued before Show, which runs the browser until 确定 closes it and then returns non-zero
        // for a confirmed choice.
        screen.WhenIdle([&] {
            EXPECT_TRUE(screen.TapText(u"○ a.png"));
            EXPECT_TRUE(screen.TapText(u"○ B.JPG.png"));
            EXPECT_TRUE(screen.TapText(u"确定"));
        });
        EXPECT_NE(dialog->Show(), 0);
        ASSERT_EQ(browser->GetSelectedCount(), static_cast<int32_t>(c.chosen.size()));
        for (size_t i = 0; i < c.chosen.size(); ++i)
            EXPECT_EQ(std::u16string(browser->GetSelectedFile(static_cast<int32_t>(i))), c.chosen[i]);
        // Both references are given up, so the next case begins with a new browser and no earlier
        // choice.
        dialog->Release();
        browser->Release();
    }
    CoUninitialize();
    EXPECT_TRUE(screen.Errors().empty());
}

}  // namespace
