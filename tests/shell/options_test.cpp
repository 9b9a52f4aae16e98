// keypaint's command line, as a table of command lines and what each one does: what is
// printed on which stream and the exit code, or that the program runs (journal_options_test
// checks which files the journal options give).
#include "shell/options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs whole command lines through ParseOptions and then ReportOptions, with string streams in
// place of standard output and standard error, and compares the exit code and both texts with a
// table. CommandLine packs the three results into the same struct the table uses for what it
// expects. The last test calls ReportOptions directly, with Options filled in by hand and a stream
// that refuses writes.
struct Outcome {
    int exit = -1;    // -1: the program runs
    std::string out;  // the start of standard output
    std::string err;  // the start of standard error
};

// Adds the program name as argv[0], so args holds just what a user types after it.
Outcome CommandLine(const std::vector<const char*>& args) {
    std::vector<const char*> argv = {"keypaint"};
    argv.insert(argv.end(), args.begin(), args.end());
    const Options options = ParseOptions(static_cast<int>(argv.size()), argv.data());
    std::ostringstream out, err;
    Outcome outcome;
    outcome.exit = ReportOptions(options, out, err);
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

TEST(KeypaintOptions, EachCommandLineHasItsOutcome) {
    const std::string usage = std::string(UsageLine) + "\n";
    // An error outranks --help, which outranks --version: '--help --bogus' exits with 2 and prints
    // nothing on standard output. Expected texts are prefixes, so some error rows leave out the
    // usage line.
    const struct {
        std::vector<const char*> args;
        Outcome expected;
    } rows[] = {
        {{}, {-1, "", ""}},
        {{"--help"}, {0, usage, ""}},
        {{"-h"}, {0, usage, ""}},
        {{"--version"}, {0, KeypaintVersion() + "\n", ""}},
        {{"--version", "--help"}, {0, usage, ""}},
        {{"--resume", "--help"}, {0, usage, ""}},
        {{"--bogus"}, {2, "", "keypaint: unknown option '--bogus'\n" + usage}},
        {{"-x"}, {2, "", "keypaint: unknown option '-x'\n" + usage}},
        {{"--help", "--bogus"}, {2, "", "keypaint: unknown option '--bogus'\n" + usage}},
        {{"picture"}, {2, "", "keypaint: unexpected argument 'picture'\n" + usage}},
        {{"-"}, {2, "", "keypaint: unexpected argument '-'\n"}},
        {{""}, {2, "", "keypaint: unexpected argument ''\n"}},
        {{"--record"}, {2, "", "keypaint: --record needs a FILE\n" + usage}},
        {{"--record", "--help"}, {2, "", "keypaint: --record needs a FILE\n"}},
        {{"--record", "a.keys", "--resume"},
         {2, "", "keypaint: --record and --resume cannot be used together\n"}},
        {{"--record", "a.keys"}, {-1, "", ""}},
        {{"--resume"}, {-1, "", ""}},
        {{"--resume", "a.keys"}, {-1, "", ""}},
    };
    for (const auto& row : rows) {
        std::string line = "keypaint";
        // The quotes make an empty argument visible in a failure, as ''.
        for (const char* arg : row.args) line += " '" + std::string(arg) + "'";
        SCOPED_TRACE(line);
        const Outcome got = CommandLine(row.args);
        EXPECT_EQ(got.exit, row.expected.exit);
        EXPECT_TRUE(got.out.starts_with(row.expected.out)) << got.out;
        EXPECT_TRUE(got.err.starts_with(row.expected.err)) << got.err;
        // Every string starts with the empty string, so the prefix checks alone would accept stray
        // output where a row expects silence.
        EXPECT_EQ(got.out.empty(), row.expected.out.empty()) << "standard output: " << got.out;
        EXPECT_EQ(got.err.empty(), row.expected.err.empty()) << "standard error: " << got.err;
    }
}

TEST(KeypaintOptions, AFailedWriteOfTheHelpIsAnError) {
    std::ostringstream out, err;
    // With badbit set each insertion fails; the exit code is then 1, distinct from the 2 of a
    // wrong command line.
    out.setstate(std::ios::badbit);  // as standard output on a full disk
    Options help;
    help.Help = true;
    EXPECT_EQ(ReportOptions(help, out, err), 1);
    Options version;
    version.Version = true;
    EXPECT_EQ(ReportOptions(version, out, err), 1);
}

}  // namespace
