// The program's own start-up serves the account page's callbacks: driven through
// ORVANE_TEST_CONTROL against the fake account service on 127.0.0.1.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "orvane/test/build_paths.hpp"
#include "orvane/fakes/fake_account_service.hpp"
#include "orvane/platform/child_process.hpp"
#include "program_run_support.hpp"
#include "private_runtime_folder.hpp"
#include "settings_test_support.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;

// On a sound server of its own, with both cables: a sink that another test adds to the suite's
// shared server, and takes away again, would be the window's output while it is there, and its
// loss would raise the output notice over the landing page.
using ProgramAccountPage = program_test::ProgramFixture;

TEST_F(ProgramAccountPage, TheSignInMethodsAndTheSmsFormReachTheService) {
    const program_test::SuiteSink shared(suite_server, "OrvaneSharedServerSink");
    fakes::FakeAccountService service;
    service.set_answers("GET /v1/auth/capabilities", {fakes::FakeAnswer::json(200, R"({"google":false,"sms":true})")});
    service.set_answers("POST /v1/auth/sms/send",
                        {fakes::FakeAnswer::json(200, R"({"challenge_id":"c-1","phone_masked":"138****8000",)"
                                                      R"("expires_in_seconds":300,"resend_after_seconds":60,"send_state":"sent"})")});
    const std::string fifo = control_fifo();
    test::ScopedEnv env;
    env.set("ORVANE_SERVER_URL", service.origin())
        .set("ORVANE_EXTRA_CA_FILE", service.ca_file().string());
    program_test::ProgramRun run({});
    ASSERT_TRUE(run.started());
    {
        // The landing page asks for the sign-in methods at start-up; the user types the number
        // and asks for the code.
        const std::string commands = "wait sms_sign_in_offered true 30000\n"
                   "print google_sign_in_offered\n" +
                       program_test::type_into("Phone number", "13800138000") + program_test::press("Send code") +
                       "wait sms_status_text 验证码已发送至 138****8000，5 分钟内有效 30000\n"
                       "print sms_busy\nprint translation_outputs\n"
                       "quit\n";
        EXPECT_EQ(orvane::test::send_to_fifo(fifo, commands, std::chrono::seconds(60)), "");
    }
    // quit ends it with status 0; a crash, another status or no end within a minute fails the
    // test, naming the command line, how it ended and the tail of its standard error.
    ASSERT_TRUE(run.expect_end(60s)) << run.out();
    const std::string output = run.out();
    EXPECT_EQ(output.find("ORVANE_TEST timeout"), std::string::npos) << output;
    EXPECT_EQ(output.find("ORVANE_TEST error"), std::string::npos) << output;
    EXPECT_NE(output.find("ORVANE_TEST google_sign_in_offered=false\n"), std::string::npos) << output;
    EXPECT_NE(output.find("ORVANE_TEST sms_busy=false\n"), std::string::npos) << output;
    // The shared server's sink is none of the window's outputs.
    const std::string outputs = program_test::printed(output, "translation_outputs");
    EXPECT_NE(outputs, "<not printed>") << output;
    EXPECT_EQ(outputs.find(shared.name()), std::string::npos) << outputs;
    ASSERT_EQ(service.requests("POST /v1/auth/sms/send").size(), 1u);
    EXPECT_EQ(service.requests("POST /v1/auth/sms/send")[0].body, R"({"phone":"+8613800138000"})");
}

}  // namespace
}  // namespace orvane
