#pragma once
// A private system tree for the administration tests: the system root,
// the user's configuration folder and the account table all lie in a
// temporary folder, with a configuration file of its own and the log
// captured in-process.

#include <gtest/gtest.h>

#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "support/LogCapture.h"

void PrintTo(const QString& s, std::ostream* os);

class TreeTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // `absolute` under the temporary root.
    QString At(const QString& absolute) const;
    // Writes a file under the root (folders made as needed).
    void Put(const QString& absolute, const QString& text) const;
    QString Text(const QString& absolute) const;  // empty when missing
    bool Exists(const QString& absolute) const;
    // The files of a folder under the root, hidden ones included.
    QStringList FilesIn(const QString& absolute) const;

    QTemporaryDir root;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<LogCapture> log;
    QByteArray savedConfigHome;
};
