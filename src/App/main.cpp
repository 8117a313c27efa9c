// The entry of the Tavrel executable: everything from here to the end of the process is
// VKTApplicationMain()'s (src/ShellUI/VKTApplication.h).

#include "ShellUI/VKTApplication.h"

int main(int argc, char **argv)
{
    return VKTApplicationMain(argc, argv);
}
