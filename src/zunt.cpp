/*
 * zunt: remove backups, temporaries and old copies from the whole
 * current drive.
 *
 * Starting at the root of the current drive, every directory is swept
 * depth first: each deletion pattern in turn removes its matching files,
 * with one report line per file, and then each subdirectory is entered
 * and swept the same way. At the end the user is put back in the
 * directory where the program was started. A line tells when nothing
 * matched at all.
 */

#include <cstring>

#include "platform/console.h"
#include "platform/diag.h"
#include "platform/drive.h"
#include "platform/output.h"
#include "platform/remove.h"
#include "platform/search.h"

using namespace platform;

int flag;         /* 1 once a report line has been written */
int exit_status;  /* 1 once a removal failed or a directory was passed over */

void del_file(void);

int main()
{
    text_info init_info;
    int current_drive;
    char origdir[dir_text_size] = "";
    char rootdir[dir_text_size] = "";

    flag = 0;
    gettextinfo(&init_info);

    textcolor(13);
    cprintf("\n<> ZUNT ver 1.0 <>");
    textcolor(15);
    cprintf(" : ");
    textcolor(10);
    cprintf(".BAK, .TMP, .$$$, .CPS, .OLD, .SWP File Remover...");
    printf("\n");
    textcolor(14);
    cprintf("Sweeps the whole current drive, from its root.");
    printf("\n\n");
    textattr(init_info.normattr);

    current_drive = getdisk();
    getcwd(origdir, sizeof origdir);
    rootdir[0] = 'A' + current_drive;
    rootdir[1] = ':';
    rootdir[2] = '\\';
    rootdir[3] = '\0';
    chdir(rootdir);

    del_file();

    setdisk(current_drive);
    chdir(origdir);
    textcolor(11);
    if (flag == 0)
        cprintf("\nNo File Deleted...");
    textattr(init_info.normattr);
    cprintf("\n");
    exit(exit_status);
}

/*
 * Sweeps the current directory and, through recursion, every directory
 * below it. The current directory is current again on return.
 */
void del_file(void)
{
    static const char *const patterns[] = {
        "*.bak", "*.cps", "*.tmp", "     ", "*.$$$", "*.old",
    };
    char curdir[dir_text_size] = "";
    ffblk dta;
    int attrib;
    int done;

    if (getcwd(curdir, sizeof curdir) == nullptr)
        return;

    attrib = 0x2F;
    for (const char *pattern : patterns) {
        done = findfirst(pattern, &dta, attrib);
        while (done == 0) {
            if (unlink(dta.ff_name) == 0) {
                cprintf("DELETED ===> ");
                cprintf("%s", curdir);
                cprintf("\\");
                cprintf("%-12s", dta.ff_name);
            } else {
                cprintf("NOT DELETED ===> ");
                cprintf("%s", curdir);
                cprintf("\\");
                cprintf("%-12s", dta.ff_name);
                cprintf(" (%s)", last_error());
                exit_status = 1;
            }
            flag = 1;
            printf("\n");
            done = findnext(&dta);
        }
    }

    attrib = 0x16;
    done = findfirst("*.*", &dta, attrib);
    while (done == 0) {
        if ((dta.ff_attrib & 0x10) && strcmp(dta.ff_name, ".") != 0 &&
            strcmp(dta.ff_name, "..") != 0) {
            size_t len = strlen(curdir);
            if (len + 1 + strlen(dta.ff_name) >= sizeof curdir) {
                warnx("%s%s%s: path too long, passed over", curdir,
                      len == 3 ? "" : "\\", dta.ff_name);
                exit_status = 1;
            } else {
                if (len != 3)
                    strcat(curdir, "\\");
                strcat(curdir, dta.ff_name);
                if (chdir(curdir) == 0) {
                    del_file();
                    chdir("..");
                } else if (!at_drive_edge()) {
                    warn("%s: passed over", curdir);
                    exit_status = 1;
                }
                getcwd(curdir, sizeof curdir);
            }
        }
        done = findnext(&dta);
    }
}
