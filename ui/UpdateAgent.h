#pragma once
// The software update agent: checks the appcast feed named by the setting
// "UpdateFeed" (group "Application") over HTTP without blocking the main
// thread and shows the result in its own message box. Closing that box (or
// a check that cannot run) counts as the update being dismissed, which posts
// the update-stop code to the main window; the agent is started again by the
// next check. Main thread only.

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;

class UpdateAgent : public QObject {
    Q_OBJECT
  public:
    explicit UpdateAgent(QObject* parent = nullptr);
    ~UpdateAgent() override;

    // Starts the agent the first time, then starts a check.
    void Check();
    // Stops the agent if it was started (the stop code, Exit).
    void Stop();

    bool Started() const { return m_started; }
    bool Checking() const { return m_reply != nullptr; }
    // The feed address: the setting, unless a test set one.
    QString FeedUrl() const;
    void SetFeedUrl(const QString& url) { m_feedOverride = url; }

    static constexpr int kTimeoutMs = 15000;

  private:
    void Finished();
    // The check ended (shown, failed or impossible): the update is dismissed.
    void Dismiss();
    void Report(const QByteArray& body);

    QNetworkAccessManager* m_network = nullptr;  // created on first use
    QPointer<QNetworkReply> m_reply;             // the check under way
    QString m_feedOverride;
    bool m_tooLarge = false;  // the check under way was cut off
    bool m_started = false;
};
