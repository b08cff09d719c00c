#pragma once
// Stands in for the main window: registers itself as the main window while
// it lives and records the codes and drive notices posted to it (main thread).

#include <QList>
#include <QObject>
#include <QString>

class PostRecorder : public QObject {
    Q_OBJECT
  public:
    struct Post {
        uint code;
        quintptr w;
        QString path;  // drive notices: the mount point
        qintptr l;
    };

    PostRecorder();
    ~PostRecorder() override;

    QList<Post> posts;
    int Count(uint code) const;

  public slots:
    void handle_PostMessage(uint code, quintptr w, qintptr l);
    void handle_DriveChanged(bool arrived, QString mountPoint);
};
