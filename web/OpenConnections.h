#pragma once
// The connections the web server accepted, found among this process's open
// descriptors: TCP sockets whose own port is the server's and that have a
// peer. The HTTP library keeps no list of them, and a worker that waits for
// a kept-alive connection's next request only looks up after its
// keep-alive time (5 s), longer than a stop may take.

namespace web {
// Any thread, once the listening socket is closed: ends the reading side of
// every connection on `port`, so that a worker waiting on one for a next
// request wakes at once, finds it ended and closes it, while a request in
// progress still writes its answer. Returns how many it shut.
int EndOpenConnections(int port);
}  // namespace web
