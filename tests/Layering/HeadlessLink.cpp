// Linked with every core module whole and without Qt Widgets; see CMakeLists.txt beside it.
#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    return 0;
}
