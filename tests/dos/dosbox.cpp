// A run in DOSBox: the drives mounted and the commands carried out by
// the [autoexec] section of a configuration made for the run.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "machine.h"

namespace fs = std::filesystem;

namespace dos_test {
namespace {

// DOSBox takes a label as a name: "JUNK    BAK" is JUNK.BAK.
std::string label_as_name(const std::string& label)
{
    // A part made only of spaces comes out empty: find_last_not_of gives npos, npos + 1 wraps to
    // 0, and erase(0) clears the string.
    auto trimmed = [](std::string s) {
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    };
    std::string name = trimmed(label.substr(0, 8));
    std::string ext = label.size() > 8 ? trimmed(label.substr(8)) : "";
    return ext.empty() ? name : name + "." + ext;
}

}  // namespace

int Machine::run_dosbox(const std::string& commands)
{
    // Results of an earlier run on the same Machine go first, so that one the new run fails to
    // write reads as empty and not as the old value.
    for (const char* out : {"RC.TXT", "SCREEN.BIN", "CWD.TXT", "CWDC.TXT"})
        fs::remove(base_ / "x" / out);
    std::ostringstream conf;
    conf << "[sdl]\nusescancodes=false\n"
         << "[dosbox]\nmachine=svga_s3\n"
         << "[cpu]\ncore=normal\ncycles=max\n"
         << "[autoexec]\n@echo off\n";
    for (char d : host_drives_) {
        conf << "mount " << d << " \"" << (base_ / (std::string("drive_") + d)).string() << "\"";
        for (const auto& [letter, label] : host_labels_)
            if (letter == d)
                conf << " -label " << label_as_name(label);
        conf << "\n";
    }
    for (char d : floppies_)
        conf << "imgmount " << d << " \"" << image(d).string() << "\" -t floppy\n";
    conf << "mount x \"" << (base_ / "x").string() << "\"\n"
         << "mount y \"" << (base_ / "y").string() << "\"\n"
         << commands;
    // This changes the current drive, so it has to follow the commands, which have written CWD.TXT
    // by then.
    if (std::find(host_drives_.begin(), host_drives_.end(), 'C') != host_drives_.end())
        conf << "c:\ncd >x:\\cwdc.txt\n";
    conf << "echo %rc%>x:\\rc.txt\n"
         << "exit\n";
    fs::path conf_path = base_ / "dosbox.conf";
    std::ofstream(conf_path) << conf.str();

    fs::path log = base_ / "dosbox.log";
    // HOME lies in the test's directory, which keeps the user's own DOSBox settings out of the
    // run. On expiry timeout exits with 124, which is thrown below like any other failure.
    int rc = spawn({"timeout", "120", "dosbox", "-conf", conf_path.string(), "-noconsole"},
                   {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                    "HOME=" + (base_ / "home").string()},
                   base_, log);
    if (rc != 0)
        throw std::runtime_error("dosbox ended with " + std::to_string(rc) + ": " +
                                 read_file(log));
    // DOSBox's own exit status says nothing of the program's, which comes through RC.TXT. With
    // that file missing or empty nothing is parsed and status stays -1.
    std::stringstream level(read_file(base_ / "x" / "RC.TXT"));
    int status = -1;
    level >> status;
    return status;
}

}  // namespace dos_test
