# shellcheck shell=bash
# Sourced by the window program's benchmarks once $root is set and XDG_CONFIG_HOME points at the
# bench's own folder.

# app_settings PROGRAM DATA_DIR: the settings file (the version is what follows the program's name
# in its --version line) in which the disclaimer of PROGRAM's version
# counts as accepted and the data folder is DATA_DIR.
app_settings() {
    local names=$root/resources/strings/strings.txt company app
    company=$(sed -n 's/^4096=//p' "$names")
    app=$(sed -n 's/^4098=//p' "$names")
    mkdir -p "$XDG_CONFIG_HOME/$company"
    printf '[Settings]\nVersion=%s\nAppData=%s/\n' "$("$1" --version | head -1 | cut -d' ' -f2-)" "$2" \
        >"$XDG_CONFIG_HOME/$company/$app.conf"
}
