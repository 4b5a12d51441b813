// Settings pages as the Preferences stand-in shows them, with the sample bundle's
// page and cell classes (linked into this program) and its specifier lists
// copied into a temporary device. Rows are tapped through hit-testing and
// touches, and host-stored values land in real settings files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "SampleCounterCell.h"
#include "SampleDetailPage.h"
#include "SamplePage.h"
#include "foundation/NSDictionary.h"
#include "foundation/NSLog.h"
#include "foundation/NSRunLoop.h"
#include "preferences/PSListController.h"
#include "preferences/PSRootController.h"
#include "support/TemporaryDevice.h"
#include "uikit/UISegmentedControl.h"
#include "uikit/UISwitch.h"
#include "uikit/UITouchDriver.h"

namespace {

// Both paths are written as code on the device sees them; device.path() turns them into places in
// the temporary device for the std::filesystem calls.
constexpr const char* bundle = "/Library/PreferenceBundles/Sample.bundle";
constexpr const char* settingsFile = "/var/mobile/Library/Preferences/com.example.sample.plist";

std::string plist(const std::string& body) { return "<plist version=\"1.0\">" + body + "</plist>"; }

std::string item(const std::string& entries) { return "<dict>" + entries + "</dict>"; }

// Key and text go in unescaped, so a text with "<" or "&" in it would break the XML.
std::string entry(const std::string& key, const std::string& text) {
    return "<key>" + key + "</key><string>" + text + "</string>";
}

// Finds the part anywhere in a line, so tests need not spell out the whole message.
bool logged(const NSLogCapture& log, const std::string& part) {
    for (const auto& line : log.lines())
        if (line.find(part) != std::string::npos) return true;
    return false;
}

// Puts a fresh copy of the sample bundle on a temporary device and a 320 by 568 navigation
// controller in front of it. A test first writes the list or settings file it needs, then calls
// showPage(), and then taps rows through the helpers, which find a row by its specifier's
// identifier and turn a point in a view into a touch on the window.
class PSListControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(device.path(bundle));
        // The resources are copied, so a test can replace or delete Root.plist without changing
        // the source directory. copy_file fails on a target that exists, which is why the bundle
        // directory has to be new for each test.
        for (const auto& file : std::filesystem::directory_iterator(SAMPLE_RESOURCES))
            std::filesystem::copy_file(file.path(), device.path(bundle) / file.path().filename());
        navigation = PSRootController::alloc();
        navigation->initWithFrame(CGRectMake(0, 0, 320, 568));
    }

    // Replaces the sample's own list. Call it before showPage(), or the page shown is built from
    // the old one.
    void writeRootList(const std::string& items) const {
        device.write(std::string(bundle) + "/Root.plist",
                     plist("<dict><key>items</key><array>" + items + "</array></dict>"));
    }

    // The sample's main page on the navigation stack, laid out.
    std::shared_ptr<SamplePage> showPage() {
        auto page = SamplePage::alloc();
        // The list is looked up inside the bundle, so the path must be known before the page loads
        // anything.
        page->setBundlePath(bundle);
        EXPECT_EQ(page->init(), page.get());
        navigation->pushController(page);
        // Laying out makes the cells, which switchOf() and segmentsOf() then expect to find in the
        // cache.
        page->view()->layoutIfNeeded();
        return page;
    }

    // The point is in the view's own coordinates, and the view must be in a window. Layout comes
    // first, because a pending one could move the view after its point was converted. The touch
    // goes to whatever hit-testing finds there, so a view lying on top would receive it instead.
    static void tapAt(UIView& view, CGPoint point) {
        UIView& window = *view.window();
        window.layoutIfNeeded();
        UITouchDriver::tap(window, view.convertPoint(point, &window));
    }
    static void tapCenter(UIView& view) {
        tapAt(view, CGPointMake(view.bounds().size.width / 2, view.bounds().size.height / 2));
    }
    // Throws when the specifier has no row or the table has no cell for it, so a wrong identifier
    // fails the test with an exception and not with a null reference.
    static UITableViewCell& cellOf(PSListController& page, PSSpecifier* specifier) {
        auto indexPath = page.indexPathForSpecifier(specifier);
        UITableViewCell* cell = indexPath ? page.table()->cellForRowAtIndexPath(*indexPath) : nullptr;
        if (!cell) throw std::runtime_error("no cell");
        return *cell;
    }
    // A finger on the row's left end, away from its controls.
    static void tapRow(PSListController& page, const std::string& identifier) {
        UITableViewCell& cell = cellOf(page, page.specifierForID(identifier));
        tapAt(cell, CGPointMake(5, cell.bounds().size.height / 2));
    }
    // The cached cell is used unchecked, so the identifier must name a row whose cell has been
    // made. The cast throws std::bad_cast if the row's control is something other than a switch.
    static UISwitch& switchOf(PSListController& page, const std::string& identifier) {
        return dynamic_cast<UISwitch&>(*page.cachedCellForSpecifierID(identifier)->control());
    }
    static UISegmentedControl& segmentsOf(PSListController& page, const std::string& identifier) {
        return dynamic_cast<UISegmentedControl&>(*page.cachedCellForSpecifierID(identifier)->control());
    }
    // Takes all segments to be equally wide and aims at the middle of one: in a control 150 wide
    // with three segments, each is 50, and index 2 gives x = 50 * 2.5 = 125.
    static void tapSegment(UISegmentedControl& segments, NSInteger index) {
        const CGFloat width = segments.bounds().size.width / static_cast<CGFloat>(segments.numberOfSegments());
        tapAt(segments, CGPointMake(width * (static_cast<CGFloat>(index) + 0.5), segments.bounds().size.height / 2));
    }

    // Declared before the navigation controller and so destroyed after it: the controller lets go
    // of its pages while the device still exists.
    TemporaryDevice device;
    std::shared_ptr<PSRootController> navigation;
};

TEST_F(PSListControllerTest, GroupsStartSectionsAndTheRowsFollowTheList) {
    // "Intro" stands before any group and so gets a section of its own with no header. The bare
    // string is no dictionary and gives neither a row nor a section. The eight elements therefore
    // make four sections with four rows in all, and "Empty" remains a section although it has no
    // rows.
    writeRootList(item(entry("label", "Intro")) +
                  item(entry("cell", "PSGroupCell") + entry("label", "First")) +
                  item(entry("cell", "PSSwitchCell") + entry("label", "Switch") + "<key>height</key><real>50</real>") +
                  item(entry("cell", "PSLinkCell") + entry("label", "Link") + entry("detail", "SampleDetailPage")) +
                  item(entry("cell", "PSGroupCell") + entry("label", "Empty") + entry("footerText", "Nothing here")) +
                  "<string>not an item</string>" +
                  item(entry("cell", "PSGroupCell") + entry("label", "Last")) +
                  item(entry("cell", "PSButtonCell") + entry("label", "Button") + entry("id", "button")));
    auto page = showPage();
    UITableView& table = *page->table();
    EXPECT_TRUE(table.isMemberOfClass(UITableView::classObject()));
    EXPECT_EQ(table.style(), UITableViewStyleGrouped);
    EXPECT_EQ(table.frame(), CGRectMake(0, 0, 320, 568));
    EXPECT_EQ(page->view()->frame(), CGRectMake(0, 0, 320, 568));

    struct Section {
        std::string header, footer;
        std::vector<std::string> labels;
    };
    const std::vector<Section> expected{
        {"", "", {"Intro"}},
        {"First", "", {"Switch", "Link"}},
        {"Empty", "Nothing here", {}},
        {"Last", "", {"Button"}},
    };
    ASSERT_EQ(table.numberOfSections(), static_cast<NSInteger>(expected.size()));
    for (std::size_t s = 0; s < expected.size(); ++s) {
        const auto section = static_cast<NSInteger>(s);
        EXPECT_EQ(page->titleForHeaderInSection(&table, section), expected[s].header);
        EXPECT_EQ(page->titleForFooterInSection(&table, section), expected[s].footer);
        // Stops the test on a wrong row count, since the loop below indexes the expected labels by
        // row.
        ASSERT_EQ(table.numberOfRowsInSection(section), static_cast<NSInteger>(expected[s].labels.size()));
        for (std::size_t r = 0; r < expected[s].labels.size(); ++r) {
            const auto row = NSIndexPath::indexPathForRow(static_cast<NSInteger>(r), section);
            UITableViewCell* cell = table.cellForRowAtIndexPath(row);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->textLabel()->text(), expected[s].labels[r]);
            EXPECT_EQ(cell->superview(), &table);
        }
    }
    // Section 1 is "First": its row 0 is the switch with a height of 50 in its item, and its row 1
    // is the link, which gives none and gets the default.
    EXPECT_EQ(table.rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1)).size.height, 50);
    EXPECT_EQ(table.rectForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 1)).size.height,
              UITableView::defaultRowHeight);
    EXPECT_EQ(page->cachedCellForSpecifierID("Link")->accessoryType(), UITableViewCellAccessoryDisclosureIndicator);
    // The identifier is the "id", else the label.
    EXPECT_NE(page->specifierForID("button"), nullptr);
    EXPECT_NE(page->specifierForID("Intro"), nullptr);
    // An item with an "id" is no longer found by its label: "button" finds the row, "Button" does
    // not.
    EXPECT_EQ(page->specifierForID("Button"), nullptr);
}

TEST_F(PSListControllerTest, SpecifiersCarryTheirItemsProperties) {
    // No list is written here, so the expected titles and numbers are those of the sample's own
    // Root.plist.
    auto page = showPage();
    PSSpecifier* counter = page->specifierForID("counter");
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->name(), "Count");
    EXPECT_EQ(counter->cellClassName(), "SampleCounterCell");
    EXPECT_EQ(counter->propertyForKey("max").number(), NSNumber::numberWithInt(3));
    EXPECT_EQ(counter->properties().objectForKey("min").number(), NSNumber::numberWithInt(0));
    // The page is the target of its specifiers, which is why a button's action name is looked up
    // on the page.
    EXPECT_EQ(counter->target(), page.get());

    // "Mode" identifies the row, while "mode" is the key of its value in the settings file. The
    // two need not match: the switch is the row "enabledRow" with the key "enabled".
    PSSpecifier* mode = page->specifierForID("Mode");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->cellType(), PSSegmentCell);
    EXPECT_EQ(mode->key(), "mode");
    EXPECT_EQ(mode->defaults(), "com.example.sample");
    EXPECT_EQ(mode->defaultValue(), NSNumber::numberWithInt(1));
    EXPECT_EQ(mode->validTitles(), (std::vector<std::string>{"Off", "Low", "High"}));
    EXPECT_EQ(mode->validValues().size(), 3u);
    EXPECT_EQ(page->specifierForID("Details")->detailControllerClassName(), "SampleDetailPage");
    EXPECT_EQ(page->specifierForID("Reset count")->actionName(), "resetCounter");
}

// Specifiers keep copies of their items; a copy of a text ends at its NUL
// character, and so does every reading of it.
TEST_F(PSListControllerTest, ATextHoldingANulCharacterReadsAsWhatComesBeforeIt) {
    // Built by count, because a string made from the literal "\0" would end at that character and
    // be empty.
    const std::string nul(1, '\0');
    writeRootList(item(entry("cell", "PSButtonCell") + entry("id", "respring") + entry("label", "Resp" + nul + "ring now") +
                       entry("action", "resetCounter")));
    auto page = showPage();
    PSSpecifier* row = page->specifierForID("respring");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name(), "Resp");
    EXPECT_EQ(cellOf(*page, row).textLabel()->text(), "Resp");
}

TEST_F(PSListControllerTest, AListThatCannotBeReadGivesAnEmptyPage) {
    const std::vector<std::optional<std::string>> lists{
        std::nullopt,                                              // missing
        "not a property list",                                     //
        plist("<array><dict/></array>"),                           // root is no dictionary
        plist("<dict><key>items</key><string>rows</string></dict>"),  // items is no array
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.value_or("(missing)"));
        // All cases share one device, so the list of the case before, or the sample's own, has to
        // go first; the missing case depends on it.
        std::filesystem::remove(device.path(std::string(bundle) + "/Root.plist"));
        if (list) device.write(std::string(bundle) + "/Root.plist", *list);
        // Captures before the page is shown, since the message is logged while the page loads its
        // list.
        NSLogCapture log;
        auto page = showPage();
        // A failed load still gives a list, only an empty one, so the pointer can be followed
        // without a null check.
        EXPECT_TRUE(page->specifiers()->empty());
        EXPECT_EQ(page->table()->numberOfSections(), 0);
        EXPECT_TRUE(logged(log, "no specifier list at /Library/PreferenceBundles/Sample.bundle/Root.plist"));
    }
}

TEST_F(PSListControllerTest, EachSpecifierKeepsOneCellForThePagesLife) {
    auto page = showPage();
    UITableView& table = *page->table();
    // Keeps the addresses in section and row order, so that the second walk can compare cell by
    // cell.
    std::vector<UITableViewCell*> first;
    for (NSInteger s = 0; s < table.numberOfSections(); ++s)
        for (NSInteger r = 0; r < table.numberOfRowsInSection(s); ++r)
            first.push_back(table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(r, s)));
    ASSERT_EQ(first.size(), 6u);

    // Reloads both the specifiers and the table: neither may replace a cell, or whatever its
    // control shows would be lost.
    for (int reload = 0; reload < 3; ++reload) {
        page->reloadSpecifiers();
        table.reloadData();
        page->view()->layoutIfNeeded();
    }
    // Runs through the first walk's cells in step with the rows, which works because a reload
    // leaves sections and rows in the same order.
    std::size_t i = 0;
    for (NSInteger s = 0; s < table.numberOfSections(); ++s)
        for (NSInteger r = 0; r < table.numberOfRowsInSection(s); ++r)
            EXPECT_EQ(table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(r, s)), first[i++]);

    // The custom cell was made by its class name and set up from its specifier.
    auto* counter = dynamic_cast<SampleCounterCell*>(page->cachedCellForSpecifierID("counter"));
    ASSERT_NE(counter, nullptr);
    // The dynamic_cast would accept a subclass as well; this asks for the very class that the
    // runtime finds under the name in the list.
    EXPECT_TRUE(counter->isMemberOfClass(objc_getClass("SampleCounterCell")));
    EXPECT_EQ(counter->specifier(), page->specifierForID("counter"));
    EXPECT_EQ(counter->stepper()->maximumValue(), 3);
    EXPECT_EQ(counter->stepper()->value(), 2);
    EXPECT_EQ(counter->frame().size, CGSizeMake(320, 60));
}

TEST_F(PSListControllerTest, RowsShowTheStoredValueOrTheirDefault) {
    struct Case {
        std::optional<std::string> settings;
        bool on;
        NSInteger segment;
    };
    // With no file the defaults show: switch on, segment 1. A stored 7 is none of the valid values
    // and selects no segment, not the default one. A text under "enabled" leaves the switch at its
    // default, and a file that is no property list counts as having nothing stored.
    const std::vector<Case> cases{
        {std::nullopt, true, 1},
        {plist("<dict><key>enabled</key><false/><key>mode</key><integer>2</integer></dict>"), false, 2},
        {plist("<dict><key>mode</key><integer>7</integer></dict>"), true, UISegmentedControl::noSegment},
        {plist("<dict><key>enabled</key><string>no</string></dict>"), true, 1},
        {"garbage", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings.value_or("(no file)"));
        std::filesystem::remove(device.path(settingsFile));
        if (c.settings) device.write(settingsFile, *c.settings);
        // Each case needs a new page made after the file is written, because a page keeps its
        // cells and they would go on showing the earlier values.
        auto page = showPage();
        EXPECT_EQ(switchOf(*page, "enabledRow").isOn(), c.on);
        EXPECT_EQ(segmentsOf(*page, "Mode").selectedSegmentIndex(), c.segment);
    }
}

TEST_F(PSListControllerTest, HostStoredRowsWriteTheSettingsFile) {
    const std::vector<std::optional<std::string>> before{
        std::nullopt,
        plist("<dict><key>other</key><string>kept</string><key>enabled</key><true/></dict>"),
    };
    for (const auto& settings : before) {
        SCOPED_TRACE(settings.value_or("(no file)"));
        // Removes the whole directory and not just the file, so in the first case storing a value
        // also has to create the directory.
        std::filesystem::remove_all(device.path("/var/mobile/Library/Preferences"));
        if (settings) device.write(settingsFile, *settings);
        auto page = showPage();
        // No run loop is turning here, so each value is in the file as soon as its tap returns and
        // can be read back below.
        tapCenter(switchOf(*page, "enabledRow"));
        tapSegment(segmentsOf(*page, "Mode"), 2);

        EXPECT_FALSE(switchOf(*page, "enabledRow").isOn());
        EXPECT_EQ(segmentsOf(*page, "Mode").selectedSegmentIndex(), 2);
        EXPECT_TRUE(device.read(settingsFile).starts_with("<?xml"));
        auto stored = NSDictionary::dictionaryWithContentsOfFile(settingsFile);
        ASSERT_NE(stored, nullptr);
        // The type is checked besides the number, so a switch stored as the integer 0 would fail
        // here.
        EXPECT_EQ(stored->objectForKey("enabled").type(), PLIST_BOOLEAN);
        EXPECT_EQ(stored->objectForKey("enabled").number(), NSNumber::numberWithBool(false));
        EXPECT_EQ(stored->objectForKey("mode").type(), PLIST_UINT);
        EXPECT_EQ(stored->objectForKey("mode").number(), NSNumber::numberWithInt(2));
        // Two keys come from the taps. The second case starts with "other" and "enabled":
        // "enabled" is overwritten, "mode" is added and "other" survives, which makes three.
        EXPECT_EQ(stored->count(), settings ? 3u : 2u);
        if (settings) EXPECT_EQ(stored->objectForKey("other").string(), "kept");
        // No temporary files are left beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(device.path("/var/mobile/Library/Preferences")),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

// In a turn of the run loop, a host-stored row's value is stored at the turn's
// end: the picture committed in the turn shows the switch turned while the file
// still holds the old value; a value that cannot be stored flips the switch
// back as the loop turns once more.
TEST_F(PSListControllerTest, InATurnOfTheRunLoopAValueIsStoredAfterThePictureIsCommitted) {
    struct Case {
        std::string file;
        std::vector<std::string> expected;  // what each commit saw, and the file at the end
    };
    const std::string on = plist("<dict><key>enabled</key><true/></dict>");
    const std::string garbage = "garbage that is no property list";
    // With a readable file, the tap turns the switch off at once, the first commit still finds
    // "on" in the file, and the second finds "off". With garbage, the switch starts at its
    // default, on; the tap turns it off for the first commit, storing fails, and the second commit
    // shows it on again.
    const std::vector<Case> cases{
        {on, {"switch off, file on", "switch off, file off", "file off"}},
        {garbage, {"switch off, file unreadable", "switch on, file unreadable", "file unreadable"}},
    };
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The main loop is shared by the whole process, and the callbacks added below refer to
        // locals of one pass. It is therefore reset before each case and once more after the last,
        // so that none of them is called when those locals are gone.
        loop.reset();
        loop.useVirtualClock();
        device.write(settingsFile, c.file);
        auto page = showPage();
        ASSERT_TRUE(switchOf(*page, "enabledRow").isOn());
        // Reads the file anew at each call, so it tells what is stored at that moment and not what
        // the page believes.
        const auto fileState = [&] {
            auto stored = NSDictionary::dictionaryWithContentsOfFile(settingsFile);
            if (!stored) return std::string("unreadable");
            return std::string(stored->objectForKey("enabled").number() == NSNumber::numberWithBool(true) ? "on" : "off");
        };
        // The tap comes as input, as a host's touch does, and the next input
        // stops the loop once it has nothing left to do.
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        // Both bytes are waiting before the loop starts. The handler reads one per call, so the
        // tap and the stop arrive as separate inputs, and the value can be stored between them.
        ASSERT_EQ(write(pipeEnds[1], "tq", 2), 2);
        bool tapped = false;
        loop.addInputSource(pipeEnds[0], [&] {
            char byte = 0;
            ASSERT_EQ(read(pipeEnds[0], &byte, 1), 1);
            if (byte == 'q') return loop.stop();
            tapCenter(switchOf(*page, "enabledRow"));
            tapped = true;
        });
        std::vector<std::string> seen;
        // Commits before the tap are not recorded, so the list starts with the picture of the turn
        // in which the switch was tapped.
        loop.addObserver([&] {
            if (tapped)
                seen.push_back(std::string("switch ") + (switchOf(*page, "enabledRow").isOn() ? "on" : "off") +
                               ", file " + fileState());
        });
        NSLogCapture log;
        loop.run();
        // Taken after the loop has stopped, to show that the stored state is final.
        seen.push_back("file " + fileState());
        EXPECT_EQ(seen, c.expected);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
    }
    loop.reset();
}

TEST_F(PSListControllerTest, AnUnreadableSettingsFileIsLeftAsItIs) {
    // The second file is a valid property list, but its root is an array and has no place for a
    // key, so it is refused like the other two.
    const std::vector<std::string> files{
        "garbage that is no property list",
        plist("<array><true/></array>"),
        std::string("bplist00\xff\xff\x01", 11),
    };
    for (const auto& content : files) {
        SCOPED_TRACE(content);
        device.write(settingsFile, content);
        auto page = showPage();
        // Starts after the page is shown, so the message found below comes from the taps and not
        // from loading the page.
        NSLogCapture log;
        tapCenter(switchOf(*page, "enabledRow"));
        tapSegment(segmentsOf(*page, "Mode"), 0);
        // Compares the whole content: replacing the file with a new dictionary would lose whatever
        // it held.
        EXPECT_EQ(device.read(settingsFile), content);
        EXPECT_TRUE(logged(log, "is not a readable settings file; enabled is not stored"));
        // The rows show what is stored: nothing, so their defaults.
        EXPECT_TRUE(switchOf(*page, "enabledRow").isOn());
        EXPECT_EQ(segmentsOf(*page, "Mode").selectedSegmentIndex(), 1);
    }
}

TEST_F(PSListControllerTest, ALinkOpensThePageNamedByItsDetailClass) {
    auto page = showPage();
    tapRow(*page, "Details");
    ASSERT_EQ(navigation->controllers().size(), 2u);
    PSListController* detail = navigation->topController();
    EXPECT_TRUE(detail->isMemberOfClass(SampleDetailPage::classObject()));
    EXPECT_EQ(detail->bundlePath(), bundle);
    // The opened page gets the specifier of the row that led to it, and the bundle path of the
    // page it came from.
    EXPECT_EQ(detail->specifier(), page->specifierForID("Details"));
    EXPECT_EQ(detail->title(), "Sample details");
    EXPECT_EQ(page->title(), "");
    EXPECT_EQ(detail->rootController(), navigation.get());
    EXPECT_EQ(detail->view()->frame(), CGRectMake(0, 0, 320, 568));
    ASSERT_NE(detail->specifierForID("Extra"), nullptr);
    EXPECT_EQ(detail->table()->numberOfRowsInSection(0), 2);
    // The link's row does not stay selected once its page has opened.
    EXPECT_FALSE(page->table()->indexPathForSelectedRow());

    // The detail pointer owns nothing. It is compared while the returned shared pointer still
    // holds the page, and it is not used after that.
    EXPECT_EQ(navigation->popController().get(), detail);
    EXPECT_EQ(navigation->topController(), page.get());
    // The first page cannot be popped: the call returns null and the stack keeps its one
    // controller.
    EXPECT_EQ(navigation->popController(), nullptr);
    EXPECT_EQ(navigation->controllers().size(), 1u);
}

TEST_F(PSListControllerTest, ALinkToAClassThatIsNoPageOpensNothing) {
    // The first name belongs to no class at all; the second is a real class, but a cell and not a
    // page. Both end in the same message, and the stack stays as it was.
    for (const char* name : {"NoSuchPage", "SampleCounterCell"}) {
        SCOPED_TRACE(name);
        writeRootList(item(entry("cell", "PSLinkCell") + entry("label", "Nowhere") + entry("detail", name)));
        auto page = showPage();
        NSLogCapture log;
        tapRow(*page, "Nowhere");
        EXPECT_EQ(navigation->topController(), page.get());
        EXPECT_TRUE(logged(log, std::string("no page class \"") + name + "\""));
    }
}

TEST_F(PSListControllerTest, AButtonSendsItsActionByName) {
    writeRootList(item(entry("cellClass", "SampleCounterCell") + entry("label", "Count") + entry("id", "counter") +
                       "<key>default</key><integer>1</integer>") +
                  item(entry("cell", "PSButtonCell") + entry("label", "Reset") + entry("action", "resetCounter")) +
                  item(entry("cell", "PSButtonCell") + entry("label", "Memo") + entry("id", "memo") +
                       entry("action", "remember:")) +
                  item(entry("cell", "PSButtonCell") + entry("label", "Broken") + entry("action", "noSuchAction")));
    auto page = showPage();
    auto& counter = dynamic_cast<SampleCounterCell&>(*page->cachedCellForSpecifierID("counter"));
    // Set away from the default of 1, so that the reset can be seen to bring it back.
    counter.stepper()->setValue(5);

    tapRow(*page, "Reset");
    EXPECT_EQ(page->resets(), 1);
    EXPECT_EQ(counter.stepper()->value(), 1);
    EXPECT_EQ(counter.countLabel()->text(), "Count: 1");

    // The colon in "remember:" stands for one argument. What the page remembers is "memo", the
    // row's identifier, and not its label "Memo".
    tapRow(*page, "memo");
    EXPECT_EQ(page->remembered(), "memo");

    NSLogCapture log;
    // An action the page lacks is only logged. Sending it unchecked would end the process, as
    // objc_msgSend does for an unknown selector.
    tapRow(*page, "Broken");
    EXPECT_TRUE(logged(log, "SamplePage does not answer \"noSuchAction\""));
    EXPECT_EQ(page->resets(), 1);
}

TEST_F(PSListControllerTest, ACellThatFailsToInitialiseLeavesAPlainRow) {
    // This setting is shared by all cells of the class, so it is cleared as soon as the page has
    // been shown; left on, it would make cells fail in later tests too.
    PSTableCell::setInitialisationFails(true);
    NSLogCapture log;
    auto page = showPage();
    PSTableCell::setInitialisationFails(false);

    EXPECT_EQ(page->table()->numberOfRowsInSection(0), 2);
    UITableViewCell& cell = cellOf(*page, page->specifierForID("counter"));
    EXPECT_TRUE(cell.isMemberOfClass(UITableViewCell::classObject()));
    EXPECT_EQ(cell.textLabel()->text(), "Count");
    // The plain cell is in the table but not in the page's cache, so code that asks for a cached
    // cell has to expect null for such a row.
    EXPECT_EQ(page->cachedCellForSpecifierID("counter"), nullptr);
    EXPECT_TRUE(logged(log, "the cell of \"counter\" failed to initialise"));
}

}  // namespace
