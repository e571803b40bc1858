/*
 * Builds the widgets of the fast pass window at fixed places in design pixels, on a 2620 x 1820
 * canvas without layouts. The left part holds the two QR code blocks, one above the other, and the
 * right part two list pages made by one shared builder. setupUi must run before scaledChildren,
 * which collects the finished widgets from the central widget so that their design geometry can be
 * scaled.
 */
#include "filemanager/FileFastPassForm.h"

#include "login/ui/QrCodeWidget.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>

namespace
{
// Like the other helpers here, takes rect relative to the parent and sets the object name, by
// which a style sheet can address the widget.
QGroupBox *box(QWidget *parent, const QString &name, const QRect &rect)
{
    auto *b = new QGroupBox(parent);
    b->setObjectName(name);
    b->setGeometry(rect);
    b->setFlat(true);
    return b;
}

QLabel *label(QWidget *parent, const QString &name, const QRect &rect, const QString &text = QString())
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setGeometry(rect);
    // Wi-Fi names and file names come from outside: plain text only.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    return l;
}

// Without a focus policy a click or the Tab key never moves the keyboard focus to the button.
QPushButton *button(QWidget *parent, const QString &name, const QRect &rect, const QString &text = QString())
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(rect);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QrCodeWidget *qrView(QWidget *parent, const QString &name, const QRect &rect)
{
    auto *q = new QrCodeWidget(parent);
    q->setObjectName(name);
    q->setGeometry(rect);
    // The style sheet's border image is painted behind the symbol.
    q->setAttribute(Qt::WA_StyledBackground);
    return q;
}

// Goes depth first, so a parent stands in the list before its children. A child that is a window
// of its own is left out together with everything below it.
void collect(QWidget *parent, QList<QWidget *> &out)
{
    for (QObject *o : parent->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow())
            continue;
        out.append(w);
        // A list's own parts (viewport, scroll bars) follow the list.
        if (!qobject_cast<QListWidget *>(w))
            collect(w, out);
    }
}
} // namespace

void FileFastPassForm::setupUi(QMainWindow *window)
{
    window->setObjectName(QStringLiteral("FileFastPassWindow"));
    window->setWindowTitle(QStringLiteral("文件快传"));
    window->resize(2620, 1820);
    centralWidget = new QWidget(window);
    centralWidget->setObjectName(QStringLiteral("centralwidget"));
    window->setCentralWidget(centralWidget);

    gbBackground = box(centralWidget, QStringLiteral("gbBackground"), QRect(0, 0, 2620, 1820));
    // With a margin of 10 on each side the page fills a window 1220 wide, the size used while both
    // lists are empty. The list pages start at x 1136 and reach 2596, so they are cut off at the
    // page's edge until gbPage is widened.
    gbPage = box(gbBackground, QStringLiteral("gbPage"), QRect(10, 10, 1200, 1800));
    tvTittle = label(gbPage, QStringLiteral("tvTittle"), QRect(40, 35, 191, 61), QStringLiteral("文件快传"));
    // Ends at 1197, just inside the narrow page; it has to be moved when the page gets wider. The
    // two buttons are placed relative to this box and move along.
    gbBtnTop = box(gbPage, QStringLiteral("gbBtnTop"), QRect(1056, 0, 141, 101));
    btnMinPass = button(gbBtnTop, QStringLiteral("btnMinPass"), QRect(0, 18, 57, 57));
    btnClosePass = button(gbBtnTop, QStringLiteral("btnClosePass"), QRect(67, 18, 57, 57));
    // Both lines are 2600 long to span the wide page as well; the narrow page clips them.
    lbLineH = label(gbPage, QStringLiteral("lbLineH"), QRect(0, 108, 2600, 2));
    lbLineH_2 = label(gbPage, QStringLiteral("lbLineH_2"), QRect(0, 851, 2600, 2));

    // Upper block, for files from the phone to the PC.
    tvPhone = label(gbPage, QStringLiteral("tvPhone"), QRect(86, 149, 91, 51), QStringLiteral("手机"));
    imgToWinArraw = button(gbPage, QStringLiteral("imgToWinArraw"), QRect(182, 153, 111, 35));
    tvWin = label(gbPage, QStringLiteral("tvWin"), QRect(310, 149, 91, 51), QStringLiteral("电脑"));
    tvToWinStepOne = label(gbPage, QStringLiteral("tvToWinStepOne"), QRect(119, 225, 571, 41),
                           QStringLiteral("第一步：使用禾朗学堂APP扫描下方二维码"));
    tvToWinStepTwo = label(gbPage, QStringLiteral("tvToWinStepTwo"), QRect(119, 279, 571, 41),
                           QStringLiteral("第二步：选择要传送的文件"));
    // Centred in the page of 1200: 448 + 304 + 448. The refresh button beside it ends at the same
    // height, 634 + 31 = 361 + 304 = 665.
    qrViewToWin = qrView(gbPage, QStringLiteral("qrViewToWin"), QRect(448, 361, 304, 304));
    btnRefreshToWin = button(gbPage, QStringLiteral("btnRefreshToWin"), QRect(774, 634, 36, 31));
    tvToWinSsid = label(gbPage, QStringLiteral("tvToWinSsid"), QRect(407, 713, 711, 41), QStringLiteral("Wi-Fi："));
    tvToWinSsidPass =
        label(gbPage, QStringLiteral("tvToWinSsidPass"), QRect(428, 772, 661, 41), QStringLiteral("密码："));

    // Lower block, for files from the PC to the phone. It repeats the upper one 743 lower, but
    // from the QR code on the distance is 797, because the third step needs another 54. Moving one
    // block means moving the other by the same amount.
    tvWin_2 = label(gbPage, QStringLiteral("tvWin_2"), QRect(86, 892, 91, 51), QStringLiteral("电脑"));
    imgToPhoneArraw = button(gbPage, QStringLiteral("imgToPhoneArraw"), QRect(182, 896, 111, 35));
    tvPhone_2 = label(gbPage, QStringLiteral("tvPhone_2"), QRect(310, 892, 91, 51), QStringLiteral("手机"));
    tvToPhoneStepOne = label(gbPage, QStringLiteral("tvToPhoneStepOne"), QRect(119, 968, 571, 41),
                             QStringLiteral("第一步：电脑端选择需要传送的文件"));
    tvToPhoneStepTwo = label(gbPage, QStringLiteral("tvToPhoneStepTwo"), QRect(119, 1022, 571, 41),
                             QStringLiteral("第二步：使用禾朗学堂APP扫描下方二维码"));
    tvToPhoneStepThree = label(gbPage, QStringLiteral("tvToPhoneStepThree"), QRect(119, 1076, 571, 41),
                               QStringLiteral("第三步：接收传输的文件"));
    qrViewToPhone = qrView(gbPage, QStringLiteral("qrViewToPhone"), QRect(448, 1158, 304, 304));
    btnRefreshToPhone = button(gbPage, QStringLiteral("btnRefreshToPhone"), QRect(774, 1431, 36, 31));
    tvToPhoneSsid =
        label(gbPage, QStringLiteral("tvToPhoneSsid"), QRect(407, 1510, 711, 41), QStringLiteral("Wi-Fi："));
    tvToPhoneSsidPass =
        label(gbPage, QStringLiteral("tvToPhoneSsidPass"), QRect(428, 1569, 671, 41), QStringLiteral("密码："));
    btnSelectFile = button(gbPage, QStringLiteral("btnSelectFile"), QRect(479, 1670, 242, 80), QStringLiteral("选择文件"));
    // A dynamic property lets one style sheet rule cover all buttons that carry it, whatever their
    // object names.
    btnSelectFile->setProperty("redButton", true);

    // The numbers are, in order, page y and height, width of the heading row, x of its line, list
    // height, y of the buttons, then x of the delete and the manage button. The page begins below
    // the line at 108 and ends at 852, where the lower half starts.
    const ListPage up = buildListPage("Upload", "上传列表", "上传者", "进度", 110, 742, 1441, 79, 377, 622, 896, 1158);
    gbuploadPage = up.page;
    tvUploadTittle = up.title;
    gbUploadTittle = up.heads;
    btnSelectAllUpload = up.selectAll;
    listViewUpload = up.list;
    btnDeleteUpload = up.remove;
    btnManageUpload = up.manage;
    btnCancelEdtUpload = up.cancel;
    const ListPage down =
        buildListPage("Download", "下载列表", "下载者", "操作", 853, 948, 1411, 34, 573, 818, 851, 1113);
    gbdownloadPage = down.page;
    tvDownloadTittle = down.title;
    gbDownloadTittle = down.heads;
    btnSelectAllDownload = down.selectAll;
    listViewDownload = down.list;
    btnDeleteDownload = down.remove;
    btnManageDownload = down.manage;
    btnCancelEdtDownload = down.cancel;

    // A child of gbBackground made after gbPage, so it is stacked above the page and is not
    // clipped by it.
    lbItemName = label(gbBackground, QStringLiteral("lbItemName"), QRect(1200, 290, 392, 50));
}

// Needs gbPage to exist. The page and what is on it belong to the widget tree; the returned struct
// only carries the pointers that setupUi copies into its members.
FileFastPassForm::ListPage FileFastPassForm::buildListPage(const char *suffix, const char *titleText,
                                                           const char *userHead, const char *lastHead, int pageY,
                                                           int pageHeight, int headsWidth, int lineX, int listHeight,
                                                           int buttonsY, int deleteX, int manageX)
{
    // Read as Latin-1, so the suffix must be plain ASCII, while the Chinese titles go through
    // fromUtf8.
    const QString s = QLatin1String(suffix);
    ListPage p{};
    // The suffix is in lower case here only: "Upload" gives "gbuploadPage" but "gbUploadTittle"
    // and "btnDeleteUpload". Style rules and lookups by name depend on this spelling.
    p.page = box(gbPage, QStringLiteral("gb%1Page").arg(s.toLower()), QRect(1136, pageY, 1460, pageHeight));
    p.title = label(p.page, QStringLiteral("tv%1Tittle").arg(s), QRect(4, 40, 211, 51), QString::fromUtf8(titleText));
    p.heads = box(p.page, QStringLiteral("gb%1Tittle").arg(s), QRect(49, 134, headsWidth, 91));
    // Left edge of each column heading inside the heading row. Rows in the list have to use
    // matching columns to line up with them.
    const QList<QPair<int, QString>> heads = {{139, QStringLiteral("名称")},
                                              {425, QStringLiteral("类型")},
                                              {578, QStringLiteral("大小")},
                                              {784, QString::fromUtf8(userHead)},
                                              {1135, QString::fromUtf8(lastHead)}};
    // The headings get no member; they can be reached by name, such as "tvUploadHead0", or by the
    // columnHead property.
    for (int i = 0; i < heads.size(); ++i)
        label(p.heads, QStringLiteral("tv%1Head%2").arg(s).arg(i), QRect(heads.at(i).first, 14, 150, 51),
              heads.at(i).second)
            ->setProperty("columnHead", true);
    label(p.heads, QStringLiteral("lb%1HeadLine").arg(s), QRect(lineX, 80, 1300, 2))->setProperty("headLine", true);
    p.selectAll = button(p.page, QStringLiteral("btnSelectAll%1").arg(s), QRect(0, 144, 30, 30));
    p.list = new QListWidget(p.page);
    p.list->setObjectName(QStringLiteral("listView%1").arg(s));
    // The list begins at 216 and must end above the buttons: 216 + 377 = 593 against 622 for
    // uploads, 216 + 573 = 789 against 818 for downloads.
    p.list->setGeometry(0, 216, 1460, listHeight);
    // Delete ends 20 before manage on both pages: 896 + 242 = 1138 against 1158, and 851 + 242 =
    // 1093 against 1113.
    p.remove = button(p.page, QStringLiteral("btnDelete%1").arg(s), QRect(deleteX, buttonsY, 242, 80),
                      QStringLiteral("删除"));
    p.manage = button(p.page, QStringLiteral("btnManage%1").arg(s), QRect(manageX, buttonsY, 242, 80),
                      QStringLiteral("管理"));
    // Cancel has the same place as manage and, being created later, covers it while both are
    // visible.
    p.cancel = button(p.page, QStringLiteral("btnCancelEdt%1").arg(s), QRect(manageX, buttonsY, 242, 80),
                      QStringLiteral("取消"));
    for (QPushButton *b : {p.remove, p.manage, p.cancel})
        b->setProperty("redButton", true);
    return p;
}

// Leaves out the central widget itself and the inner parts of the lists, so rows added to a list
// are not covered and need their own scaling.
QList<QWidget *> FileFastPassForm::scaledChildren() const
{
    QList<QWidget *> out;
    collect(centralWidget, out);
    return out;
}
