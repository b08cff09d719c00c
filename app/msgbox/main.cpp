// quilvane-msgbox TITLE TEXT STYLE: shows one message box on its own, so a
// critical popup survives the program that asked for it. In non-interactive
// mode (QUILVANE_NONINTERACTIVE=1) it prints the box to standard error instead.

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: quilvane-msgbox TITLE TEXT [STYLE]\n");
        return 2;
    }
    const char* quiet = std::getenv("QUILVANE_NONINTERACTIVE");
    if (quiet && *quiet && *quiet != '0') {
        std::fprintf(stderr, "MESSAGE BOX [%s]: %s\n", argv[1], argv[2]);
        return 0;
    }
    QApplication app(argc, argv);
    const unsigned style = argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : 0;
    // Icon bits of the classic style number: 0x10 error, 0x20 question,
    // 0x30 warning, 0x40 information; 0x40000 topmost.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (style & 0xF0) {
        case 0x10: icon = QMessageBox::Critical; break;
        case 0x20: icon = QMessageBox::Question; break;
        case 0x30: icon = QMessageBox::Warning; break;
        case 0x40: icon = QMessageBox::Information; break;
    }
    QMessageBox box(icon, QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                    QMessageBox::Ok);
    if (style & 0x40000) box.setWindowFlag(Qt::WindowStaysOnTopHint);
    return box.exec() == QMessageBox::Ok ? 0 : 1;
}
