// A stand-in for the main program's use of the update check: reads one command
// per line from standard input, calls libKVLib.so and answers one line each.
// Tests copy it into an installation folder, which is then its own folder.
//   state     -> "state N"  (one UC_GetState)
//   wait N    -> "state M"  (UC_GetState until it is not N)
//   log       -> "log TEXT" (UC_GetChangeLog, units above 127 as \uXXXX, line breaks as \n)
//   begin | download | reset -> "ok"
//   http      -> "http 0|1" (whether libcurl is loaded in the process yet)

#include "kvlib/include/KVLib.h"

#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <iostream>
#include <string>
#include <thread>

int main() {
    std::string command;
    while (std::getline(std::cin, command)) {
        if (command == "state" || command.rfind("wait ", 0) == 0) {
            const bool wait = command != "state";
            const int32_t from = wait ? std::stoi(command.substr(5)) : 0;
            int32_t state = UC_GetState();
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (wait && state == from && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                state = UC_GetState();
            }
            std::cout << "state " << state << std::endl;
        } else if (command == "http") {
            void* curl = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
            std::cout << "http " << (curl != nullptr) << std::endl;
            if (curl != nullptr)
                dlclose(curl);
        } else if (command == "log") {
            OleStr text = nullptr;
            UC_GetChangeLog(&text);
            std::string out;
            for (uint32_t i = 0; i < OleStrLen(text); ++i) {
                char16_t unit = text[i];
                char escaped[8];
                if (unit == u'\n') {
                    out += "\\n";
                } else if (unit > 127) {
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(unit));
                    out += escaped;
                } else {
                    out += static_cast<char>(unit);
                }
            }
            OleStrFree(text);
            std::cout << "log " << out << std::endl;
        } else if (command == "begin") {
            UC_Begin();
            std::cout << "ok" << std::endl;
        } else if (command == "download") {
            UC_DownloadUpdate();
            std::cout << "ok" << std::endl;
        } else if (command == "reset") {
            UC_Reset();
            std::cout << "ok" << std::endl;
        } else {
            std::cout << "unknown" << std::endl;
        }
    }
    return 0;
}
