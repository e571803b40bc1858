#pragma once

#include <memory>

#include <QJsonArray>
#include <QJsonDocument>
#include <QPoint>
#include <QSignalSpy>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

// Drives a page of a real web view the way a teacher would: clicks and typing go to the view's
// input widget; scripts only read the page (or set up what a button then sends).
namespace WebPageDriver
{

inline constexpr int kScriptTimeoutMs = 10000;
inline constexpr int kLoadTimeoutMs = 20000;

// The result of a script in the page's main world; invalid when it did not answer.
inline QVariant run(QWebEnginePage *page, const QString &script)
{
    // Shared, so an answer that comes after the wait has given up lands in live memory.
    struct Answer {
        QVariant value;
        bool done = false;
    };
    const auto answer = std::make_shared<Answer>();
    page->runJavaScript(script, [answer](const QVariant &v) {
        answer->value = v;
        answer->done = true;
    });
    if (!QTest::qWaitFor([&] { return answer->done; }, kScriptTimeoutMs))
        return {};
    return answer->value;
}

// A value of the page given as JSON text by the script.
inline QJsonDocument runJson(QWebEnginePage *page, const QString &script)
{
    return QJsonDocument::fromJson(run(page, QStringLiteral("JSON.stringify(%1)").arg(script)).toString().toUtf8());
}

// Centre of an element of the page, in the view's coordinates.
inline QPoint centreOf(QWebEnginePage *page, const QString &id)
{
    const QVariantList r =
        run(page, QStringLiteral("(function(){var b=document.getElementById('%1').getBoundingClientRect();"
                                 "return [b.left+b.width/2, b.top+b.height/2];})()")
                      .arg(id))
            .toList();
    return r.size() == 2 ? QPoint(int(r[0].toDouble()), int(r[1].toDouble())) : QPoint(-1, -1);
}

// Centre of the first element a CSS selector finds, in the view's coordinates; (-1, -1) while it
// is missing or not drawn.
inline QPoint centreOfFirst(QWebEnginePage *page, const QString &selector)
{
    const QString quoted = QString::fromUtf8(QJsonDocument(QJsonArray{selector}).toJson(QJsonDocument::Compact));
    const QVariantList r =
        run(page, QStringLiteral("(function(){var e=document.querySelector(%1[0]);if(!e)return null;"
                                 "var b=e.getBoundingClientRect();if(!b.width||!b.height)return null;"
                                 "return [b.left+b.width/2, b.top+b.height/2];})()")
                      .arg(quoted))
            .toList();
    return r.size() == 2 ? QPoint(int(r[0].toDouble()), int(r[1].toDouble())) : QPoint(-1, -1);
}

// A real mouse click on an element of the page.
inline void click(QWebEngineView *view, const QString &id)
{
    QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, centreOf(view->page(), id));
}

// A real mouse click on the first element a CSS selector finds.
inline void clickFirst(QWebEngineView *view, const QString &selector)
{
    QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, centreOfFirst(view->page(), selector));
}

inline bool waitLoaded(QWebEngineView *view, bool *ok)
{
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    if (!loaded.wait(kLoadTimeoutMs))
        return false;
    *ok = loaded.last().at(0).toBool();
    return true;
}

// The teacher clicks into a field of the page and types.
inline void typeInto(QWebEngineView *view, const QString &id, const QString &text)
{
    QWidget *input = view->focusProxy();
    QTest::mouseClick(input, Qt::LeftButton, {}, centreOf(view->page(), id));
    QTRY_COMPARE_WITH_TIMEOUT(run(view->page(), QStringLiteral("document.activeElement.id")).toString(), id, 5000);
    QTest::keyClicks(input, text);
}

} // namespace WebPageDriver
