// The browser a test of the page drives: Debian's Chromium, headless, with
// the flags given; or, with ZLV_BROWSER=firefox in the environment,
// Debian's Firefox ESR, headless, through WebDriver BiDi (puppeteer's own
// preferences for it, which turn off its updates and reports).
"use strict";

const firefox = process.env.ZLV_BROWSER === "firefox";

function launch(puppeteer, chromiumArgs, profile) {
    if (firefox)
        return puppeteer.launch({ browser: "firefox", executablePath: "/usr/bin/firefox-esr", headless: true,
                                  userDataDir: profile });
    return puppeteer.launch({ executablePath: "/usr/bin/chromium", headless: true, args: chromiumArgs,
                              ignoreDefaultArgs: true });
}

module.exports = { launch, firefox };
