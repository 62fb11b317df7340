// One QApplication for all tests of a widget test binary, on the offscreen platform unless the
// environment names another. Compiled into each binary that needs it (a static library would
// drop the registration, which nothing references).
#include <QApplication>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

namespace {

class QtTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char* argv[] = {program_invocation_short_name, nullptr};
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

const auto* const kQtTestEnvironment = ::testing::AddGlobalTestEnvironment(new QtTestEnvironment);

} // namespace
