// The About box: the version text from an executable's version block, the icon, the
// links and their hover look.
#include "ElfFixture.h"
#include "Find.h"
#include "TestDialogs.h"
#include "TestFiles.h"
#include "TextFit.h"

#include "platform/VersionInfo.h"
#include "windows/frame/ufrmAbout.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <utility>

using namespace varnholt;
using namespace varnholt::test;
using namespace std::string_view_literals;

// QTest keeps column values in QVariant, so the byte vector has to be known as a metatype before a
// data table can hold it. The macro must stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(std::vector<uint8_t>)

namespace {

// The span only borrows the list's array, which lives until the caller's full expression ends.
// That is long enough here because the encoded bytes come back as a vector of their own.
std::vector<uint8_t> Block(std::initializer_list<TVersionValue> Values) {
    return EncodeVersionBlock(std::span<const TVersionValue>(Values.begin(), Values.size()));
}

} // namespace

// Each test builds its own box on a file it wrote itself, so the version text depends on the bytes
// given and not on the test program's own executable.
class TAboutBoxTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TScratchFolder> FFolder;

    // The box takes a path, not bytes, so the contents go through a file in the scratch folder. An
    // empty vector takes the same way, and the tests that don't care about the version use that.
    std::string Executable(const std::vector<uint8_t>& Bytes) {
        const std::string Path = *FFolder / "varnholt";
        WriteFileBytes(Path, Bytes);
        return Path;
    }

private slots:
    // QTest calls init and cleanup around every test function and every data row, so no row sees
    // the file of the row before.
    void init() { FFolder = std::make_unique<TScratchFolder>(); }
    void cleanup() { FFolder.reset(); }

    void versionText_data() {
        QTest::addColumn<std::vector<uint8_t>>("File");
        QTest::addColumn<QString>("Text");
        // The version block sits in a section of its own, .varnholt_version, beside an ordinary
        // .text section that the reader has to pass over.
        const auto Elf = [](const std::vector<uint8_t>& Contents) {
            return ElfFile({{".text", BytesOf("code")}, {".varnholt_version", Contents}});
        };
        // The translation is two little-endian 16-bit words, language then code page: 09 04 E4 04
        // reads as 0409 and 04E4, which gives the block name 040904E4. The sv suffix matters
        // throughout the table, as it keeps zero bytes inside a literal that a plain C string
        // would end at.
        QTest::newRow("US English, Windows-1252")
            << Elf(Block({{"\\VarFileInfo\\Translation"sv, "\x09\x04\xE4\x04"sv},
                          {"\\StringFileInfo\\040904E4\\FileVersion"sv, "2.0.0.1\0"sv}}))
            << "version 2.0.0.1 beta";
        // The 040704E4 entry is a decoy: a code page of 0 must be used as it stands and not
        // replaced by 04E4.
        QTest::newRow("code page 0 names the block ...0000")
            << Elf(Block({{"\\VarFileInfo\\Translation"sv, "\x07\x04\x00\x00"sv},
                          {"\\StringFileInfo\\040704E4\\FileVersion"sv, "wrong\0"sv},
                          {"\\StringFileInfo\\04070000\\FileVersion"sv, "3.1\0"sv}}))
            << "version 3.1 beta";
        // The strings are stored in the opposite order to the translations, so taking the first
        // string in the block would give "second" and fail.
        QTest::newRow("only the first translation counts")
            << Elf(Block({{"\\VarFileInfo\\Translation"sv, "\x09\x04\xE4\x04\x07\x04\xB0\x04"sv},
                          {"\\StringFileInfo\\040704B0\\FileVersion"sv, "second\0"sv},
                          {"\\StringFileInfo\\040904E4\\FileVersion"sv, "first\0"sv}}))
            << "version first beta";
        // AB 0C DE 0F reads as 0CAB and 0FDE. The other rows have few letters among their digits;
        // here both words need them.
        QTest::newRow("upper-case hex digits")
            << Elf(Block({{"\\VarFileInfo\\Translation"sv, "\xAB\x0C\xDE\x0F"sv},
                          {"\\StringFileInfo\\0CAB0FDE\\FileVersion"sv, "hex\0"sv}}))
            << "version hex beta";
        QTest::newRow("text ends at its zero")
            << Elf(Block({{"\\VarFileInfo\\Translation"sv, "\x09\x04\xE4\x04"sv},
                          {"\\StringFileInfo\\040904E4\\FileVersion"sv, "1.2\0junk"sv}}))
            << "version 1.2 beta";
        // Three bytes are one short of a language and code page pair. The matching string is
        // there, so only the short value can lead to the unknown text.
        QTest::newRow("short translation value")
            << Elf(Block({{"\\VarFileInfo\\Translation"sv, "\x09\x04\xE4"sv},
                          {"\\StringFileInfo\\040904E4\\FileVersion"sv, "2.0.0.1\0"sv}}))
            << "unknown version beta";
        // The string's language matches but its code page is 0000, not 04E4, and no near match is
        // accepted.
        QTest::newRow("no FileVersion for the translation")
            << Elf(Block({{"\\VarFileInfo\\Translation"sv, "\x09\x04\xE4\x04"sv},
                          {"\\StringFileInfo\\04090000\\FileVersion"sv, "2.0.0.1\0"sv}}))
            << "unknown version beta";
        // An empty value counts as no version, so the text is never "version" with a gap before
        // "beta".
        QTest::newRow("empty FileVersion")
            << Elf(Block({{"\\VarFileInfo\\Translation"sv, "\x09\x04\xE4\x04"sv},
                          {"\\StringFileInfo\\040904E4\\FileVersion"sv, ""sv}}))
            << "unknown version beta";
        QTest::newRow("no version block")
            << ElfFile({{".text", BytesOf("code")}}) << "unknown version beta";
        QTest::newRow("no executable at all") << std::vector<uint8_t>{} << "unknown version beta";
    }

    void versionText() {
        QFETCH(std::vector<uint8_t>, File);
        QFETCH(QString, Text);
        TfrmAboutBox Box(nullptr, Executable(File));
        QCOMPARE(Child<QLabel>(&Box, "Label2")->text(), Text);
        QCOMPARE(Box.windowTitle(), QStringLiteral("About..."));
        // Creating the box must not show it; that is left to the caller.
        QVERIFY(!Box.isVisible());
    }

    // Showing the box again shows the same text: " beta" is added once, at creation.
    void sameTextEveryTime() {
        TfrmAboutBox Box(nullptr, Executable({}));
        for (int i = 0; i < 2; ++i) {
            // The click has to be queued before exec, which blocks in its own event loop until the
            // box closes. That loop then runs the timer, and the click ends it.
            QTimer::singleShot(0, &Box, [&Box] { Child<QPushButton>(&Box, "OKButton")->click(); });
            QCOMPARE(Box.exec(), int(QDialog::Accepted));
            QCOMPARE(Child<QLabel>(&Box, "Label2")->text(), QStringLiteral("unknown version beta"));
        }
    }

    void layoutAndTexts() {
        // The icon belongs to the whole application, so it is set before the box is created and
        // stays set for later tests.
        QApplication::setWindowIcon(QIcon(QPixmap(32, 32)));
        TfrmAboutBox Box(nullptr, Executable({}));
        // The designed places where the font lets them be; grown, and the labels below
        // moved down, where it needs more room: nothing overlaps, nothing is cut.
        QVERIFY(GrownFrom(QRect(QPoint(), Box.size()), QRect(0, 0, 298, 237)));
        QFrame* Panel = Child<QFrame>(&Box, "Panel1");
        QVERIFY(GrownFrom(Panel->geometry(), QRect(8, 8, 281, 177)));
        QCOMPARE(Child<QLabel>(&Box, "ProgramIcon")->geometry(), QRect(8, 8, 65, 57));
        QVERIFY(!Child<QLabel>(&Box, "ProgramIcon")->pixmap().isNull());
        QCOMPARE(Child<QLabel>(&Box, "Label1")->text(), QStringLiteral("Varnholt"));
        // The version line starts where the name does.
        QVERIFY(GrownFrom(Child<QLabel>(&Box, "Label2")->geometry(), QRect(78, 24, 179, 19)));
        QCOMPARE(Child<QLabel>(&Box, "Label2")->alignment() & Qt::AlignHorizontal_Mask,
                 Qt::AlignLeft);
        QCOMPARE(Child<QLabel>(&Box, "Label3")->text(), QStringLiteral("Free software"));
        QCOMPARE(Child<QLabel>(&Box, "Label4")->text(), QStringLiteral("MIT License"));
        QCOMPARE(Child<QLabel>(&Box, "lbSendMail")->text(),
                 QStringLiteral("Copyright (c) 2026 The Varnholt developers"));
        for (const char* Name : {"Label3", "Label4", "lbSendMail", "lbMaker"})
            QVERIFY2(!Child<QLabel>(&Box, Name)->text().contains(QStringLiteral("example")), Name);
        // Below is the first row free under the previous label. If Label3 sits at 112 and grows to
        // 30 rows, its bottom() is 141 and Below becomes 142, so Label4 must start at 142 or lower
        // instead of its designed 136.
        int Below = 0;
        for (const auto& [Name, Design] :
             {std::pair{"Label3", QPoint(96, 112)}, std::pair{"Label4", QPoint(95, 136)},
              std::pair{"lbSendMail", QPoint(16, 152)}}) {
            const QRect Place = Child<QLabel>(&Box, Name)->geometry();
            QCOMPARE(Place.left(), Design.x());
            QVERIFY2(Place.top() >= std::max(Design.y(), Below), Name);
            Below = Place.bottom() + 1;
        }
        QVERIFY(Panel->geometry().bottom() >= Below);
        QCOMPARE(Child<QLabel>(&Box, "lbMaker")->text().count(QLatin1Char('\n')), 1); // two lines
        QPushButton* OK = Child<QPushButton>(&Box, "OKButton");
        // Taking x from the button itself leaves its horizontal place unchecked; only the row and
        // the size are held to the design.
        QVERIFY(GrownFrom(OK->geometry(), QRect(OK->x(), 194, 65, 33)));
        QVERIFY(OK->y() > Panel->geometry().bottom());
        QVERIFY(QRect(QPoint(), Box.size()).contains(OK->geometry()));
        const QStringList Cut = CutTexts(&Box);
        QVERIFY2(Cut.isEmpty(), qPrintable(Cut.join(';')));
        QVERIFY(Child<QPushButton>(&Box, "OKButton")->isDefault());
        for (QLabel* Link : {Child<QLabel>(&Box, "Label4")}) {
            QCOMPARE(Link->cursor().shape(), Qt::PointingHandCursor);
            QCOMPARE(Link->palette().color(QPalette::WindowText), QColor(Qt::blue));
            QVERIFY(Child<QFrame>(&Box, "Panel1")->geometry().adjusted(0, 0, -8, 0).width() >=
                    Link->geometry().right()); // the whole text fits in the panel
        }
    }

    // The licence link shows the licence's text, which the file LICENSE holds.
    void licenceShown() {
        // Set up before the click, so that the licence message lands in Messages, where the test
        // can read it.
        TTestDialogs Dialogs;
        TfrmAboutBox Box(nullptr, Executable({}));
        Box.show();
        QTest::mouseClick(Child<QLabel>(&Box, "Label4"), Qt::LeftButton);
        QCOMPARE(Dialogs.Messages.size(), 1);
        QVERIFY(Dialogs.Messages[0].Text.startsWith(QStringLiteral("MIT License")));
        QFile File(QStringLiteral(VARNHOLT_SOURCE_DIR "/LICENSE"));
        QVERIFY(File.open(QIODevice::ReadOnly));
        // The message must end with the whole file, down to its last line break, but may carry
        // text of its own before it.
        QVERIFY(Dialogs.Messages[0].Text.endsWith(QString::fromUtf8(File.readAll())));
    }

    void hoverUnderlinesTheLink() {
        TfrmAboutBox Box(nullptr, Executable({}));
        Box.show();
        QLabel* Web = Child<QLabel>(&Box, "Label4");
        QVERIFY(QTest::qWaitForWindowExposed(&Box));
        // The enter and leave events are made by hand, so the test needs no real pointer.
        // sendEvent delivers them at once and doesn't take ownership, which is why they can live
        // on the stack and the font can be checked on the next line.
        QEnterEvent Enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(Web, &Enter);
        QVERIFY(Web->font().underline());
        QCOMPARE(Web->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QEvent Leave(QEvent::Leave);
        QApplication::sendEvent(Web, &Leave);
        QVERIFY(!Web->font().underline());
    }
};

QTEST_MAIN(TAboutBoxTest)
#include "tst_ufrmAbout.moc"
