// vorn: the terminal player. Runs the app's scene in a Player under a data folder and takes
// commands from a script (--script FILE) or from standard input; see TerminalPlayer.h.
// Exit status: 0 when every command succeeded, 1 when one failed, 2 for bad usage.

#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>

#include "app/AppInstance.h"
#include "app/TerminalPlayer.h"
#include "platform/runtime/Player.h"

namespace {

// An environment variable that is set but empty counts as unset. With only HOME=/home/u the folder
// is /home/u/.local/share/vorn; with neither variable it lies under the current directory.
std::filesystem::path DefaultDataFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "vorn";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "vorn";
    return std::filesystem::current_path() / "vorn-data";
}

// The caller picks the stream: --help prints to standard output and exits with 0, a bad argument
// prints to standard error and exits with 2.
void Usage(std::ostream& out) {
    out << "usage: vorn [--data DIR] [--script FILE] [--web-http]\n"
           "  --web-http  serve the web service on 127.0.0.1 (a free port) and reach it over HTTP\n"
           "commands: screen | scene | tap NAME | type NAME TEXT | back | wait SECONDS | quit\n"
           "  NAME is a button, toggle or input field, or a path tail such as LobbyUI/Shop\n"
           "  provider facebook|google|apple accept|cancel|fail|never   (from the next sign-in on)\n"
           "  outbox   the cloud's mails;  follow N [NEWPASSWORD]   follow mail N's link\n";
}

// True when a line can be read from stdin without blocking for longer than `ms`.
bool StdinReady(int ms) {
    // A timeout and a poll error both give false, and the caller then runs a frame. Closed input
    // counts as ready, so the caller goes on to getline, which fails and ends the loop.
    pollfd p{STDIN_FILENO, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path data = DefaultDataFolder();
    std::string script;
    bool webHttp = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that takes a value matches only when another argument follows; a final
        // "--data" falls through to the unexpected-argument error.
        if (a == "--data" && i + 1 < argc) {
            data = argv[++i];
        } else if (a == "--script" && i + 1 < argc) {
            script = argv[++i];
        } else if (a == "--web-http") {
            webHttp = true;
        } else if (a == "--help" || a == "-h") {
            Usage(std::cout);
            return 0;
        } else {
            std::cerr << "vorn: unexpected argument '" << a << "'\n";
            Usage(std::cerr);
            return 2;
        }
    }

    std::ifstream scriptFile;
    // Opened before any service starts, so an unreadable script ends the program before the app is
    // built.
    if (!script.empty()) {
        scriptFile.open(script);
        if (!scriptFile) {
            std::cerr << "vorn: cannot read script '" << script << "'\n";
            return 2;
        }
    }

    // One failed command sets this to 1 and the run goes on; later successes do not reset it.
    int status = 0;
    try {
        SharedServices services = SharedServices::Embedded(data);
        // Switched before the app is constructed from these services. The address goes to standard
        // error, which keeps standard output for the terminal's own output.
        if (webHttp) {
            services.UseWebOverHttp();
            std::cerr << "vorn: web service at " << services.webBaseAddress << "\n";
        }
        AppInstanceOptions options;
        options.root = data;
        options.name = "vorn";
        options.wallClock = true;
        AppInstance app(services, std::move(options));
        platform::Player& player = app.player();
        platform::PlayerScope scope(player);
        // Declared after the app and player it refers to, so it is destroyed before them.
        TerminalPlayer terminal(player, std::cout, std::cerr);
        terminal.SetApp(&app);
        // Echo is for a person at a terminal: a script or piped input prints the screen only on
        // request.
        terminal.SetEcho(!scriptFile.is_open() && ::isatty(STDIN_FILENO));
        terminal.RunFrame();
        terminal.PrintScreen();

        std::string line;
        if (scriptFile.is_open()) {
            // Stopped is tested before the next line is read, so nothing after quit is carried
            // out.
            while (!terminal.Stopped() && std::getline(scriptFile, line))
                if (!terminal.Execute(line)) status = 1;
        } else {
            // Frames keep running while the terminal waits for a command.
            while (!terminal.Stopped()) {
                // Waits for input at most about one frame, 33 ms at 30 frames a second. RunFrame
                // then sleeps only for what is left of the period.
                if (!StdinReady(static_cast<int>(terminal.FrameSeconds() * 1000))) {
                    terminal.RunFrame();
                    continue;
                }
                if (!std::getline(std::cin, line)) break;
                if (!terminal.Execute(line)) status = 1;
            }
        }
        // Covers a script or input that ends without quit; after a quit command it does nothing.
        terminal.Stop();
    } catch (const std::exception& e) {
        // An exception ends with 2, whatever status the commands had reached.
        std::cerr << "vorn: " << e.what() << "\n";
        return 2;
    }
    return status;
}
