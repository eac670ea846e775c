#include "main_window/dialogs.h"
#include "main_window/guarded_application.h"
#include "main_window/tform1.h"

#include <QStringList>
#include <QTimer>

int main(int argc, char** argv)
{
    GuardedApplication application(argc, argv);
    QtDialogs dialogs;
    TForm1 form(dialogs);
    form.show();
    // tessarine FILE: the file a file manager opens with it, once the window is up.
    if (const QStringList arguments = QCoreApplication::arguments(); arguments.size() > 1)
        QTimer::singleShot(0, &form, [&form, file = arguments[1]] { form.openFile(file); });
    return application.exec();
}
