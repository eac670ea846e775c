#include "main_window/dialogs.h"
#include "main_window/guarded_application.h"
#include "main_window/tform1.h"

int main(int argc, char** argv)
{
    GuardedApplication application(argc, argv);
    QtDialogs dialogs;
    TForm1 form(dialogs);
    form.show();
    return application.exec();
}
