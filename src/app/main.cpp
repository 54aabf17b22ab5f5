#include <QApplication>
#include <QDialog>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog dlg;
    dlg.setWindowTitle("Velmora");
    return dlg.exec() == QDialog::Accepted ? 0 : 0;
}
