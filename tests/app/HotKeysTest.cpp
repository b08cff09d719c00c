// Hot keys on a private X server: Ctrl+Alt+Backspace and Ctrl+Alt+Home typed
// through XTest reach the main window as their codes, a held key acts once,
// and keys that cannot be had, or a missing display, are warnings.

#include <gtest/gtest.h>
#include <poll.h>

#include <QFileInfo>
#include <functional>
#include <vector>

#include "app/Globals.h"
#include "app/MasterThread.h"
#include "app/Settings.h"
#include "platform/HotKeys.h"
#include "platform/MainHub.h"
#include "support/LogCapture.h"
#include "support/PostRecorder.h"
#include "support/Wait.h"
#include "support/XServer.h"

namespace {
// Collects what the hot keys report until `done` holds (or the time is up).
bool CollectUntil(HotKeys& keys, std::vector<int>& ids, const std::function<bool()>& done) {
    return testwait::Until([&] {
        pollfd p{keys.Fd(), POLLIN, 0};
        ::poll(&p, 1, 10);
        for (int id : keys.Pressed()) ids.push_back(id);
        return done();
    });
}
}  // namespace

TEST(HotKeys, TypedKeysPostTheirCodesAndAHeldKeyActsOnce) {
    XServer x;
    ASSERT_TRUE(x.Start()) << "Xvfb did not start";
    DisplayVariable display(x.Display());
    app::screenCount = 0;
    LogCapture log;
    PostRecorder window;
    MasterThread master;
    ASSERT_TRUE(master.Start());

    x.Type({XServer::kControl, XServer::kAlt, XServer::kBackSpace});
    x.Type({XServer::kControl, XServer::kAlt, XServer::kHome});
    ASSERT_TRUE(testwait::Until([&] { return window.Count(code::HomeConsole) == 1; }));
    EXPECT_EQ(window.Count(code::ToggleConsole), 1);
    // Without the modifiers the keys are the applications' own.
    x.Type({XServer::kBackSpace});
    x.Type({XServer::kAlt, XServer::kHome});

    // Held until the server repeats it: still one toggle.
    x.Press(XServer::kControl);
    x.Press(XServer::kAlt);
    x.Press(XServer::kBackSpace);
    EXPECT_TRUE(testwait::Until([&] { return master.HotKeyRepeats() >= 3; }, 10000));
    x.Release(XServer::kBackSpace);
    // And pressed again once released: a new toggle. Home last, as a marker
    // that everything before it has been handled.
    x.Press(XServer::kBackSpace);
    x.Release(XServer::kBackSpace);
    x.Press(XServer::kHome);
    x.Release(XServer::kHome);
    x.Release(XServer::kAlt);
    x.Release(XServer::kControl);
    x.Sync();
    ASSERT_TRUE(testwait::Until([&] { return window.Count(code::HomeConsole) == 2; }));
    EXPECT_EQ(window.Count(code::ToggleConsole), 3);
    QList<uint> codes;
    for (const auto& p : window.posts)
        if (p.code != code::StationsReady)
            codes << p.code;
    EXPECT_EQ(codes, QList<uint>({code::ToggleConsole, code::HomeConsole, code::ToggleConsole,
                                  code::ToggleConsole, code::HomeConsole}));
    EXPECT_EQ(log.Count("Hot key"), 0);
    master.Stop(5000);
}

TEST(HotKeys, AKeyTakenByAnotherProgramOrMissingFromTheKeyboardIsAWarning) {
    struct Case {
        const char* name;
        uint32_t lost;      // the key that cannot be had
        bool takenByOther;  // else: no key of the keyboard makes it
        uint32_t workingKey;
        int workingId;
        const char* warning;
    } cases[] = {
        {"taken", XServer::kHome, true, XServer::kBackSpace, HotKeys::kToggleConsole,
         "WARN|Hot key Ctrl+Alt+Home is not available: another program has grabbed it"},
        {"missing", XServer::kBackSpace, false, XServer::kHome, HotKeys::kHomeConsole,
         "WARN|Hot key Ctrl+Alt+Backspace is not available: no key of the keyboard makes it"},
    };
    for (const Case& c : cases) {
        XServer x;
        ASSERT_TRUE(x.Start()) << "Xvfb did not start";
        DisplayVariable display(x.Display());
        if (c.takenByOther)
            ASSERT_TRUE(x.GrabCtrlAlt(c.lost)) << c.name;
        else
            x.RemoveFromKeyboard(c.lost);
        LogCapture log;
        HotKeys keys;
        ASSERT_TRUE(keys.Register()) << c.name;
        EXPECT_TRUE(log.WaitFor(c.warning)) << c.name;
        EXPECT_EQ(log.Count("Hot key"), 1) << c.name;
        // The other key still works; the lost one reaches no one here.
        std::vector<int> ids;
        if (c.takenByOther)
            x.Type({XServer::kControl, XServer::kAlt, c.lost});
        x.Type({XServer::kControl, XServer::kAlt, c.workingKey});
        EXPECT_TRUE(CollectUntil(keys, ids, [&] { return !ids.empty(); })) << c.name;
        EXPECT_EQ(ids, std::vector<int>({c.workingId})) << c.name;
    }
}

TEST(HotKeys, WithoutAnX11DisplayAWarningIsLogged) {
    // No DISPLAY at all, and a display that no server serves.
    QString unserved;
    for (int n = 990; n < 1000 && unserved.isEmpty(); ++n)
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            unserved = QStringLiteral(":%1").arg(n);
    ASSERT_FALSE(unserved.isEmpty());
    for (const QString& value : {QString(), unserved}) {
        DisplayVariable display(value);
        app::screenCount = 0;
        LogCapture log;
        PostRecorder window;
        MasterThread master;
        ASSERT_TRUE(master.Start());
        EXPECT_TRUE(log.WaitFor("WARN|No X11 display: hot keys are not available"))
            << value.toStdString();
        // The thread runs on without them.
        EXPECT_TRUE(testwait::Until([&] { return window.Count(code::StationsReady) == 1; }));
        master.Stop(5000);
    }
}
