// What every page test file stands on: one lumora-cloud and one browser for the file's tests.
"use strict";

const { before, after } = require("node:test");
const { Cloud } = require("./cloud");
const { PageSession } = require("./page");

function useStand() {
    const stand = {};
    before(async () => {
        stand.cloud = await new Cloud().start();
        stand.s = await new PageSession(stand.cloud).start();
    });
    after(async () => {
        if (stand.s)
            await stand.s.stop();
        if (stand.cloud)
            await stand.cloud.stop();
    });
    // Opens an area as the teacher and waits for its first listing.
    stand.openAs = async (teacher, route = "/v1/resource/6") => {
        const page = await stand.s.open(route, { token: teacher.token });
        await page.locator(".list[aria-busy=false]").waitFor({ timeout: 15000 });
        return page;
    };
    return stand;
}

module.exports = { useStand };
