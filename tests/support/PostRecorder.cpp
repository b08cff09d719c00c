/*
 * Records what is posted to the main window. The constructor registers this object as the main
 * window, and the destructor clears that only if it is still the registered one. Each slot appends
 * a Post, and Count filters the posts by code.
 */
#include "PostRecorder.h"

#include <algorithm>

#include "platform/MainHub.h"

PostRecorder::PostRecorder() {
    mainhub::SetMainWindow(this);
}

PostRecorder::~PostRecorder() {
    if (mainhub::MainWindow() == this)
        mainhub::SetMainWindow(nullptr);
}

int PostRecorder::Count(uint code) const {
    return static_cast<int>(
        std::count_if(posts.begin(), posts.end(), [&](const Post& p) { return p.code == code; }));
}

void PostRecorder::handle_PostMessage(uint code, quintptr w, qintptr l) {
    posts << Post{code, w, {}, l};
}

void PostRecorder::handle_DriveChanged(bool arrived, QString mountPoint) {
    posts << Post{code::DriveChanged, arrived ? 1u : 0u, mountPoint, 0};
}
