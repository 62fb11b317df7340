// The group box: its title shows above the framed panel, and the widget tree owns it.
#include "Framlet/framlet.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(Framlet, TitleFramesThePanelAndTheTreeOwnsIt)
{
    int argc = 1;
    char name[] = "framlet-tests";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    auto* window = new QWidget;
    auto* layout = new QVBoxLayout(window);
    auto* frame = new Framlet(window);
    layout->addWidget(frame);
    auto* inner = new QVBoxLayout(frame);
    auto* content = new QLabel(QStringLiteral("content"), frame);
    inner->addWidget(content);
    frame->setTitle(QStringLiteral("Projektion a* b*"));
    EXPECT_EQ(frame->title(), QStringLiteral("Projektion a* b*"));
    EXPECT_EQ(static_cast<QGroupBox*>(frame)->title(), frame->title());

    window->resize(240, 140);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The title takes room above the content, inside the frame.
    EXPECT_GT(content->geometry().top(), frame->fontMetrics().height() / 2);
    EXPECT_TRUE(frame->rect().contains(content->geometry()));
    QDir().mkpath(QStringLiteral(FRAMLET_ARTIFACT_DIR));
    window->grab().save(QStringLiteral(FRAMLET_ARTIFACT_DIR "/framlet.png"));

    QPointer<Framlet> watched(frame);
    delete window;
    EXPECT_TRUE(watched.isNull());
}

} // namespace
