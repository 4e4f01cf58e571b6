/* Answers a dialog another program shows, as a click on one of its buttons would: for the installer
 * tests, where Wine's own dialogs take no synthetic X input. Waits for a visible top-level window that
 * has a control for every ID given, then sends it the command of the first (the window handles it as
 * a click: a message box ends with that answer, an installer page takes Cancel as Cancel).
 * Usage: press-dialog.exe ID [ID...]   (status 0 once sent, 1 when no such window came within 60 s) */
#include <windows.h>

#include <stdlib.h>

static int wanted[8];
static int wantedCount;
static HWND found;

static BOOL CALLBACK Visit(HWND window, LPARAM unused)
{
    (void)unused;
    if (!IsWindowVisible(window)) {
        return TRUE;
    }
    for (int i = 0; i < wantedCount; ++i) {
        if (GetDlgItem(window, wanted[i]) == NULL) {
            return TRUE;
        }
    }
    found = window;
    return FALSE;
}

int main(int argc, char** argv)
{
    for (int i = 1; i < argc && wantedCount < 8; ++i) {
        wanted[wantedCount++] = atoi(argv[i]);
    }
    if (wantedCount == 0) {
        return 2;
    }
    for (int tries = 0; tries < 600; ++tries) {
        found = NULL;
        EnumWindows(Visit, 0);
        if (found != NULL) {
            PostMessageW(found, WM_COMMAND, MAKEWPARAM(wanted[0], BN_CLICKED), (LPARAM)GetDlgItem(found, wanted[0]));
            return 0;
        }
        Sleep(100);
    }
    return 1;
}
