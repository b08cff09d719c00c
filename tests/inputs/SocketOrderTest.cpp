// The opening order of the three sockets: one that cannot be created leaves
// the later ones closed. Creation is made to fail for real by using up the
// process's file descriptors (RLIMIT_NOFILE) so that exactly k sockets can
// still be made while the thread opens them.
//
// The descriptors are held only while the worker opens its sockets, not
// while it starts or while the test runs: the sanitizer runtimes need
// descriptors of their own. UndefinedBehaviorSanitizer's vptr check, the
// first time it meets an object's class under a given static type, opens a
// pipe to find out whether the vtable is readable, and with no descriptor
// left it reports a valid object as one with an invalid vptr.

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "tests/inputs/NetworkFixture.h"

namespace {

// Holds every free descriptor but `spare` until destroyed.
class DescriptorSqueeze {
  public:
    explicit DescriptorSqueeze(int spare) {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit low = m_saved;
        if (low.rlim_cur > 1024)
            low.rlim_cur = 1024;
        ::setrlimit(RLIMIT_NOFILE, &low);
        while (true) {
            const int fd = ::dup(STDIN_FILENO);
            if (fd < 0)
                break;
            m_held.push_back(fd);
        }
        m_exhausted = errno == EMFILE;
        for (int i = 0; i < spare && !m_held.empty(); ++i) {
            ::close(m_held.back());
            m_held.pop_back();
        }
    }
    ~DescriptorSqueeze() { Release(); }
    void Release() {
        for (int fd : m_held) ::close(fd);
        m_held.clear();
        ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    bool Exhausted() const { return m_exhausted; }

  private:
    rlimit m_saved{};
    std::vector<int> m_held;
    bool m_exhausted = false;
};

struct OrderCase {
    int spare;            // sockets that can still be created
    const char* failure;  // the one error line
    int opened;           // sockets open afterwards, in order
};

void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.spare << " spare: " << c.failure;
}

// A network thread that opens its sockets with all but `spare` descriptors taken.
class SqueezedNetworkThread : public NetworkThread {
  public:
    explicit SqueezedNetworkThread(int spare) : m_spare(spare) {}
    // Read after Start returned: its hand-shake orders the write before.
    bool Exhausted() const { return m_exhausted; }

  protected:
    void OnStart() override {
        // The vptr check remembers what it has checked: the object is met
        // here, with descriptors free, under both types the opening calls it
        // by (AddWaitHandle and Post as a SystemThread, the rest as a
        // NetworkThread).
        (void)IsRunning();
        (void)IsOpen(kPortOne);
        DescriptorSqueeze squeeze(m_spare);
        m_exhausted = squeeze.Exhausted();
        NetworkThread::OnStart();
    }

  private:
    const int m_spare;
    bool m_exhausted = false;  // written by the worker in OnStart, before the hand-shake
};

class SocketOrder : public NetworkThreadTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(SocketOrder, AFailedSocketLeavesTheLaterOnesClosed) {
    const OrderCase& c = GetParam();
    auto squeezed = std::make_unique<SqueezedNetworkThread>(c.spare);
    SqueezedNetworkThread* const worker = squeezed.get();
    thread = std::move(squeezed);
    app::networkThread = worker;
    ASSERT_TRUE(thread->Start());  // returns once the sockets have been opened
    ASSERT_TRUE(worker->Exhausted());
    const NetworkThread::Slot order[] = {NetworkThread::kPortOne, NetworkThread::kPortTwo,
                                         NetworkThread::kMidi};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(thread->IsOpen(order[i]), i < c.opened) << i;
    const QString failure = QString("ERROR: ") + c.failure;
    ASSERT_TRUE(log.WaitFor(failure));
    const QStringList lines = log.Lines();
    EXPECT_EQ(lines.filter("ERROR:").size(), 1) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter("Connecting").size(), c.opened) << lines.join('\n').toStdString();
    // The ports that did open work.
    const uint16_t ports[] = {portOne, portTwo};
    for (int i = 0; i < std::min(c.opened, 2); ++i) {
        auto reply = client.Ask(ports[i], "hello");
        ASSERT_TRUE(reply) << i;
        EXPECT_EQ(reply->data, Invalid("hello"));
    }
    if (c.opened < 2) {
        EXPECT_TRUE(CanBind(portTwo, false)) << "port two was never opened";
    }
}

INSTANTIATE_TEST_SUITE_P(Spare, SocketOrder,
                         ::testing::Values(OrderCase{0, "Unable to open network socket one", 0},
                                           OrderCase{1, "Unable to open network socket two", 1},
                                           OrderCase{2, "Unable to open MIDI network socket", 2}),
                         [](const auto& info) {
                             return "Spare" + std::to_string(info.param.spare);
                         });
}  // namespace
