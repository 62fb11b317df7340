// One QApplication for the whole test binary, offscreen unless told otherwise.
#include <QApplication>

#include <gtest/gtest.h>

namespace {

class ChromalyApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The platform plugin is chosen while QApplication is constructed, so the variable has to
        // be set before that; a non-empty value from the caller wins.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps references to argc and argv, so these are static and outlive it.
        static int argc = 1;
        static char name[] = "chromaly-tests";
        static char* argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
    }

    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
    }

private:
    QApplication* m_app = nullptr;
};

::testing::Environment* const g_chromalyEnvironment =
    ::testing::AddGlobalTestEnvironment(new ChromalyApplicationEnvironment);

} // namespace
