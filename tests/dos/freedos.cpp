// A run on the FreeDOS kernel in qemu: a copy of the boot floppy, its
// AUTOEXEC.BAT replaced by the run's commands, boots from A: with the
// test's floppy as B:. The screen tool ends the run by writing the
// ERRORLEVEL to qemu's isa-debug-exit port, which powers the machine
// off with exit status 2N+1 for the byte N.
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "machine.h"

namespace fs = std::filesystem;

namespace dos_test {
namespace {

// Long enough for a boot on a machine busy with other builds; a run
// takes about a second.
constexpr const char* boot_timeout = "60";

std::string with_cr_lf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

}  // namespace

int Machine::run_freedos(const std::string& commands, bool results_full)
{
    const fs::path boot = image('A');
    fs::remove(boot);
    fs::copy_file(std::getenv("ZUNT_FREEDOS_IMAGE"), boot);
    fs::permissions(boot, fs::perms::owner_read | fs::perms::owner_write);

    fs::path autoexec = base_ / "AUTOEXEC.BAT";
    std::ofstream(autoexec, std::ios::binary)
        << with_cr_lf(commands + "a:\\scrtool off %rc%\n");
    mtools("mdel", boot, {"::/AUTOEXEC.BAT"});
    mtools("mcopy", boot, {autoexec.string(), (base_ / "y" / "ZUNT.COM").string(),
                           (base_ / "y" / "SCRTOOL.COM").string(), "::/"});
    if (results_full) {
        // A file as large as the room left; the run deletes it once the
        // program has ended.
        fs::path listing = base_ / "free.log";
        fs::remove(listing);
        spawn({"mdir", "-i", boot.string(), "::/"}, {"MTOOLS_SKIP_CHECK=1"}, base_, listing);
        std::stringstream lines(read_file(listing));
        std::uintmax_t free = 0;
        for (std::string line; std::getline(lines, line);)
            if (line.find("bytes free") != std::string::npos)
                for (char c : line)
                    if (std::isdigit(static_cast<unsigned char>(c)))
                        free = free * 10 + static_cast<std::uintmax_t>(c - '0');
        fs::path fill = base_ / "FILL.DAT";
        std::ofstream(fill, std::ios::binary | std::ios::trunc).close();
        fs::resize_file(fill, free);
        mtools("mcopy", boot, {fill.string(), "::/"});
        fs::remove(fill);
    }

    std::vector<std::string> qemu = {
        "timeout", boot_timeout, "qemu-system-i386", "-display", "none", "-m", "4",
        "-no-reboot", "-nic", "none", "-boot", "a",
        "-drive", "file=" + boot.string() + ",format=raw,if=floppy,index=0",
        "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04"};
    for (char d : floppies_) {
        qemu.push_back("-drive");
        qemu.push_back("file=" + image(d).string() + ",format=raw,if=floppy,index=1");
    }
    fs::path log = base_ / "qemu.log";
    fs::remove(log);
    int rc = spawn(qemu, {}, base_, log);
    if (rc == 124)
        throw std::runtime_error(std::string("FreeDOS did not end within ") + boot_timeout +
                                 " seconds:\n" + commands);
    if (rc % 2 == 0)
        throw std::runtime_error("qemu ended with " + std::to_string(rc) +
                                 " before the run was over: " + read_file(log) + "\n" + commands);
    return (rc - 1) / 2;
}

}  // namespace dos_test
