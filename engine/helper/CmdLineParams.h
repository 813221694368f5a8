#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

struct CmdLineParam;

// Told about a command-line parameter it registered when the parameter is set.
class CmdLineCallback {
public:
    virtual ~CmdLineCallback() = default;
    virtual void handleParam(const CmdLineParam& param, const std::wstring& value) = 0;
    // Whether a valued parameter can take `value`; the callback logs why not. A refused value
    // is neither handled nor remembered: one from the command line counts as not given (the
    // file's value or the default applies, and stays in the file), one from the file gives way
    // to the default.
    virtual bool acceptsValue(const CmdLineParam& /*param*/, const std::wstring& /*value*/) { return true; }
};

struct CmdLineParam {
    std::wstring name;        // what callbacks compare against ("width", "help", ...)
    std::wstring longForm;    // "--width"
    std::wstring shortForm;   // "-w"; also the key in config.txt
    bool takesValue = false;  // the argument after the parameter is its value
    std::wstring defaultValue;
    CmdLineCallback* callback = nullptr;  // not owned, may be null
    // False for a parameter that applies to one run only: config.txt neither stores it nor
    // gives it.
    bool remembered = true;
    // False keeps the parameter out of the usage text (the README documents it instead).
    bool listed = true;
};

// The table of command-line parameters. Parsing merges the arguments with the settings file
// config.txt: valued parameters come from the command line, else from the file; flags come
// from the command line, or from the file only when there are no arguments at all. Everything
// given on the command line is remembered in the file, except a value too long for one line of
// it (ConfigFile keeps the entry's previous value then; the value still applies to this run)
// and the parameters registered as not remembered, which apply to this run only.
class CmdLineParams : public CmdLineCallback {
public:
    // The arguments after the program name, in order. Registers "help" itself.
    explicit CmdLineParams(std::vector<std::wstring> arguments);

    // A parameter that is not `remembered` is neither written to config.txt nor read from it;
    // one that is not `listed` is left out of the usage line.
    void addParam(const std::wstring& name, const std::wstring& longForm, const std::wstring& shortForm,
                  bool takesValue, const std::wstring& defaultValue, CmdLineCallback* callback,
                  bool remembered = true, bool listed = true);
    void parse();
    // Puts config.txt back as it was before the last parse rewrote it (removes it when there
    // was none): a start-up that failed must not remember the values that made it fail.
    void revertConfigFile();

    // Prints the usage text for "help"; ignores every other parameter.
    void handleParam(const CmdLineParam& param, const std::wstring& value) override;

    [[nodiscard]] const std::vector<CmdLineParam>& getParams() const { return params; }
    [[nodiscard]] const std::vector<std::wstring>& getArguments() const { return arguments; }

    // Where the usage text goes; standard output unless a test redirects it.
    void setUsageStream(std::ostream* stream) { usageStream = stream; }
    [[nodiscard]] std::wstring usageText() const;

    // Reads a decimal integer as the parameters do: leading white space, optional sign,
    // digits up to the first other character. False (and `value` untouched) when there are no
    // digits or the number does not fit a 32-bit signed integer.
    static bool readInteger(const std::wstring& text, int& value);

private:
    std::vector<std::wstring> arguments;
    std::vector<CmdLineParam> params;
    std::ostream* usageStream = nullptr;
    // config.txt's bytes before the last parse; empty optional when it did not exist.
    std::optional<std::string> configBefore;
    std::wstring configPath;  // empty until parse has run
};
