#pragma once
// One command engine per command source (the network thread, every script
// engine). It cuts a line into tokens, resolves the target screen, looks the
// command word up in the global and screen tables and answers exactly once.
// Never shared between threads: every field belongs to the owner's thread.

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QRect>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

class PlayStation;
struct AppSettings;

struct CommandToken {
    QByteArray key;
    QByteArray value;
};

// timecode: 100-ns units, -1 = no time.
using Timecode = int64_t;

class TaskEngine {
  public:
    // Reply buffer: 4096 bytes, room for at most 4093 characters of text
    // plus the UDP line ending and a terminating zero.
    static constexpr int kReplyBufferSize = 4096;
    static constexpr int kMaxReplyText = 4093;

    explicit TaskEngine(int fixedScreen = 0);

    // Tokenizes, resolves the screen and dispatches. False when the line has
    // no token or its command word is in neither table (the caller answers).
    // The line ends at its first zero byte.
    bool ExecuteCommand(uint32_t channel, const QByteArray& sourceName, uint16_t sourcePort,
                        const QByteArray& line);

    // Tokenizer: false (with the error text) when a quote is left open.
    static bool Tokenize(const QByteArray& line, QList<CommandToken>& out,
                         QString* error = nullptr);

    const CommandToken& FindOption(const QByteArray& key) const;
    int GetIntOption(const QByteArray& key, int defaultValue) const;
    QByteArray GetStringOption(const QByteArray& key) const;
    bool GetColorOption(const QByteArray& key, QColor& out) const;

    // printf-style reply; exactly one per command.
    void SendReply(const char* format, ...) __attribute__((format(printf, 2, 3)));

    static bool ReadInt(const QByteArray& text, int& out);        // sscanf "%d"
    static bool ReadDouble(const QByteArray& text, double& out);  // sscanf "%lf"
    static QColor ReadColor(const QByteArray& text);
    static QRect ReadRect(const QByteArray& text);
    static Timecode ParseTimecode(const QByteArray& text);
    static QString FormatTimecode(Timecode t);
    // folder: "ScriptPath", "VideoPath" or "ImagePath" of `settings`
    // (handlers pass the command's own copy, Config()).
    static QString ResolveMediaFile(const AppSettings& settings, const QString& name,
                                    const QString& folderKey, const QString& suffix);

    // State of the current command (valid while a handler runs).
    const QList<CommandToken>& Tokens() const { return m_tokens; }
    // Key of token `index` (0 = the command word), empty when the line is shorter.
    QByteArray Arg(int index) const;
    PlayStation* Station() const { return m_station.get(); }
    int Screen() const { return m_screen; }
    uint32_t Channel() const { return m_channel; }
    const QByteArray& SourceName() const { return m_sourceName; }
    uint16_t SourcePort() const { return m_sourcePort; }
    int FixedScreen() const { return m_fixedScreen.load(); }
    // Any thread: the engine's screen was renumbered.
    void SetFixedScreen(int screen) { m_fixedScreen.store(screen); }
    // The settings as they were when the current command began: one copy
    // for the whole command, whatever the configuration dialog saves meanwhile.
    const AppSettings& Config() const { return *m_config; }
    // Replies sent for the current command (the dispatcher checks it is one).
    int ReplyCount() const { return m_replyCount; }

  private:
    int ResolveScreen() const;
    bool Dispatch();
    void DeliverReply(const char* text, int length);

    std::shared_ptr<PlayStation> m_station;  // the command's station, held while it runs
    QByteArray m_sourceName;
    uint16_t m_sourcePort = 0;
    std::atomic<int> m_fixedScreen{0};  // any thread
    uint32_t m_channel = 0;
    int m_screen = 0;
    int m_replyCount = 0;
    QList<CommandToken> m_tokens;
    std::shared_ptr<const AppSettings> m_config;  // taken anew for every command
};
