/*
 * Turns the argument list into one CommandLine value, or into one line of text saying what is
 * wrong with it. Parse walks the arguments once from left to right, fills a fresh value as it goes
 * and stops at the first mistake. Only when the whole list has been read does CombinationProblem
 * judge the options against each other, so those checks work whatever order the options came in.
 * Paths and names are stored as given; nothing here looks at the disk.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <string>

namespace sb {

// The limits and defaults in this text are written out by hand, such as "1 to 100", which mirrors
// MaxAttempts. A change to an option's range, default or spelling has to be made here as well as
// in Parse.
std::string CommandLine::Usage() {
    return "usage: stillblade [options]\n"
           "\n"
           "Without --headless the game opens a portrait window; F3 shows the frame overlay.\n"
           "\n"
           "  --headless           run without a window on a fixed 1/60 s frame clock\n"
           "  --frames N           stop after N frames\n"
           "  --fixed-clock        run the window on the headless 1/60 s frame clock, unpaced (repeatable\n"
           "                       pictures: see scripts/docs-pictures.sh)\n"
           "  --autoplay           let the built-in bot play (through the pointer, like a person)\n"
           "  --screenshot FILE    write the last frame to FILE as PNG (needs the window)\n"
           "  --video-driver NAME  use this SDL video driver (x11, wayland, offscreen: no display)\n"
           "  --scene NAME         open this scene of the build list instead of the main menu (e.g. TestArena)\n"
           "  --save-dir DIR       keep the save file in DIR instead of the default folder\n"
           "  --assets DIR         load the game's data from DIR instead of the built-in assets\n"
           "  --levels DIR         play the level pack in DIR (its *.json level files, in name order)\n"
           "  --record FILE        write the pointer input of every frame to FILE\n"
           "  --replay FILE        play the pointer input recorded in FILE, on its clock (needs --headless)\n"
           "  --trace FILE         write one JSON line per frame with the game's observable state to FILE\n"
           "                       (-: to standard output, each line led by \"trace: \")\n"
           "  --audio-file FILE    write the run's mixed sound to FILE as WAV (48 kHz stereo, 16-bit)\n"
           "  --validate DIR       check the assets or level pack folder DIR, list each problem and exit\n"
           "  --play               with --validate DIR (a level pack): then let the bot play each level with\n"
           "                       several seeds, report how each went and exit (1 when a level was never won)\n"
           "  --attempts N         with --play: the bot's attempts at each level, one seed each (1 to 100; 5)\n"
           "  --playtest DIR       the same as --validate DIR --play\n"
           "  --help               show this list\n";
}

namespace {

// Options that each make sense but not together; "" when they fit.
std::string CombinationProblem(const CommandLine& cl) {
    // A screenshot is read back from the GL context, which only the window has.
    if (!cl.screenshot.empty() && cl.headless)
        return "--screenshot needs the window's OpenGL context; drop --headless (or use --video-driver offscreen)";
    // Headless runs step by FixedFrameSeconds with or without this flag, so the pair is refused
    // rather than half ignored.
    if (cl.fixedClock && cl.headless)
        return "--fixed-clock is for the window; --headless always runs on the fixed clock";
    // An absent --frames is an empty optional, which does not equal 0, so an unlimited run passes.
    // Only an explicit "--frames 0" is caught.
    if (!cl.screenshot.empty() && cl.frames == 0)
        return "--screenshot needs at least one frame to capture";
    // A replay brings its own clock; a window would also mix a person's input into it.
    if (!cl.replay.empty() && !cl.headless)
        return "--replay runs without a window; add --headless";
    // The recorded input already holds whatever played, the bot's pulls included.
    if (!cl.replay.empty() && cl.autoplay)
        return "--replay brings its own input; leave out --autoplay";
    // The test for an empty audioFile has to come first: unset paths are all empty and compare
    // equal, so without it every run that names no files would be refused. The paths are compared
    // as written.
    if (!cl.audioFile.empty() && (cl.audioFile == cl.replay || cl.audioFile == cl.record || cl.audioFile == cl.trace))
        return "--audio-file would write over another file of the run; give it a file of its own";
    if (!cl.record.empty() && cl.record == cl.replay)
        return "--record would overwrite the recording --replay reads; give it another file";
    // The bot's play of a pack follows its check; alone it has nothing to play.
    if (cl.play && cl.validate.empty()) return "--play needs the level pack to play: --validate DIR --play";
    // This tests whether a count was given, not its value. With --playtest the check passes,
    // because that option sets play itself.
    if (cl.attempts && !cl.play) return "--attempts counts the bot's plays of each level; add --play (with --validate DIR)";
    return "";
}

} // namespace

// One branch per option, in the order of the --help text: longer than most functions, but a new
// option is one more branch here and reads beside its neighbours.
std::optional<CommandLine> CommandLine::Parse(const std::vector<std::string>& args, std::string& error) {
    // Options collect in a local value, so a failed parse hands back nothing half filled. `error`
    // is written only on the failing paths; after a success it still holds whatever the caller had
    // in it.
    CommandLine cl;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the argument after the current one as the option's value, whatever it looks like,
        // and moves `i` past it so that the loop does not read it as an option. The pointer refers
        // into `args`. On null, `error` is already set and the branch only has to return nullopt.
        auto value = [&](const char* what) -> const std::string* {
            if (i + 1 >= args.size()) {
                error = a + " needs " + what;
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "--headless") {
            cl.headless = true;
        } else if (a == "--autoplay") {
            cl.autoplay = true;
        } else if (a == "--fixed-clock") {
            cl.fixedClock = true;
        } else if (a == "--help" || a == "-h") {
            // Parsing goes on after --help, so a mistake later in the list still ends in an error.
            cl.help = true;
        } else if (a == "--frames") {
            const std::string* v = value("a number of frames");
            if (!v) return std::nullopt;
            long long n = 0;
            auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
            // from_chars stops at the first character that does not fit, so the end has to be
            // compared too: "12x" parses as 12 but leaves "x" and is refused. Empty text and
            // numbers too large for the type come back through `ec`. Negative counts must stay out
            // because RunHeadless uses -1 for a run without a limit.
            if (ec != std::errc() || end != v->data() + v->size() || n < 0) {
                error = "--frames needs a whole number of frames, not '" + *v + "'";
                return std::nullopt;
            }
            cl.frames = n;
        } else if (a == "--save-dir") {
            const std::string* v = value("a folder");
            if (!v) return std::nullopt;
            cl.saveDir = *v;
        } else if (a == "--assets") {
            const std::string* v = value("a folder");
            if (!v) return std::nullopt;
            cl.assetsDir = *v;
        } else if (a == "--screenshot") {
            const std::string* v = value("a file name");
            if (!v) return std::nullopt;
            cl.screenshot = *v;
        } else if (a == "--scene") {
            const std::string* v = value("a scene name");
            if (!v) return std::nullopt;
            cl.scene = *v;
        } else if (a == "--video-driver") {
            const std::string* v = value("an SDL video driver name");
            if (!v) return std::nullopt;
            cl.videoDriver = *v;
        } else if (a == "--play") {
            cl.play = true;
        } else if (a == "--validate" || a == "--playtest") {
            // "--validate --play DIR" reads as "--validate DIR --play".
            if (a == "--validate" && i + 1 < args.size() && args[i + 1] == "--play") {
                cl.play = true;
                // Stepping over --play lets value() find the folder behind it. `a` is still bound
                // to "--validate", so if no folder follows, the message names the right option.
                ++i;
            }
            const std::string* v = value("a folder");
            if (!v) return std::nullopt;
            // Naming the same folder twice is accepted, so "--validate pack --playtest pack"
            // works. An empty path means that no folder has been named yet.
            if (!cl.validate.empty() && cl.validate != *v) {
                error = a + " names a second folder, '" + *v + "', after '" + cl.validate.string() + "'; check one at a time";
                return std::nullopt;
            }
            cl.validate = *v;
            // play is only ever switched on, never cleared, so "--play --validate DIR" ends up the
            // same as the usual order.
            if (a == "--playtest") cl.play = true;
        } else if (a == "--attempts") {
            const std::string* v = value("a number of attempts");
            if (!v) return std::nullopt;
            int n = 0;
            auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
            // Both ends are included: 1 and 100 pass, 0 and 101 do not.
            if (ec != std::errc() || end != v->data() + v->size() || n < 1 || n > MaxAttempts) {
                error = "--attempts needs a whole number from 1 to " + std::to_string(MaxAttempts) + ", not '" + *v + "'";
                return std::nullopt;
            }
            cl.attempts = n;
        } else if (a == "--levels") {
            const std::string* v = value("a folder");
            if (!v) return std::nullopt;
            cl.levels = *v;
        } else if (a == "--record" || a == "--replay" || a == "--trace") {
            // The three options differ only in the field they fill, which the conditional below
            // picks as the target of the assignment. If one is repeated, the last value wins.
            const std::string* v = value("a file name");
            if (!v) return std::nullopt;
            (a == "--record" ? cl.record : a == "--replay" ? cl.replay : cl.trace) = *v;
        } else if (a == "--audio-file") {
            const std::string* v = value("a file name");
            if (!v) return std::nullopt;
            cl.audioFile = *v;
        } else {
            error = "unknown option '" + a + "' (see --help)";
            return std::nullopt;
        }
    }
    if (std::string why = CombinationProblem(cl); !why.empty()) {
        error = std::move(why);
        return std::nullopt;
    }
    return cl;
}

} // namespace sb
