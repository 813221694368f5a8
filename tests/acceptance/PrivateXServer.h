#pragma once

// A private virtual X server for tests that send input to a window (X11 systems only).
#include <poll.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ProcessRunner.h"

namespace testsupport {

// A private virtual X server for tests that send input to a window, so that pointer and keys
// never reach windows of other tests running at the same time.
class PrivateXServer {
public:
    PrivateXServer() {
        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        server.emplace(std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0",
                                                "1280x720x24", "-nolisten", "tcp", "-noreset"},
                       std::map<std::string, std::string>{}, 600, fds[1]);
        close(fds[1]);
        // The server writes its display number once it accepts connections.
        std::string number;
        pollfd readable{fds[0], POLLIN, 0};
        while (poll(&readable, 1, 20000) == 1) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n') {
                break;
            }
            number += c;
        }
        close(fds[0]);
        if (!number.empty()) {
            display = ":" + number;
        }
    }

    // Empty when the server did not start.
    [[nodiscard]] const std::string& name() const { return display; }
    [[nodiscard]] std::string log() const { return server ? server->err() : std::string(); }

private:
    std::optional<BackgroundProcess> server;
    std::string display;
};

}  // namespace testsupport
