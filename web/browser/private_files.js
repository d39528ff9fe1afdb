// The browser's private file system (navigator.storage.getDirectory(), on a
// page from a server; a file:// page has none) filled from the disk, for the
// page's views that take a folder's directory handle: there a test or a
// benchmark can make one, which the system's folder picker, a window of its
// own, would give a user.
"use strict";

// Copies `folder` into the private file system of `page`'s origin, under
// its own name, through a folder input made for it (so the bytes come from
// the disk as a user's would, a file at a time, none held whole), and
// leaves the page as it was. Gives the number of files copied.
async function copyIn(page, folder) {
    await page.evaluate(() => {
        const input = document.createElement("input");
        input.type = "file";
        input.webkitdirectory = true;
        input.id = "copy-in";
        document.body.append(input);
        window.copied = new Promise((resolve, reject) => input.addEventListener("change", async () => {
            try {
                const root = await navigator.storage.getDirectory();
                for (const file of input.files) {
                    const names = file.webkitRelativePath.split("/");
                    let dir = root;
                    for (const name of names.slice(0, -1))
                        dir = await dir.getDirectoryHandle(name, { create: true });
                    const out = await (await dir.getFileHandle(names[names.length - 1], { create: true })).createWritable();
                    await out.write(file);
                    await out.close();
                }
                input.remove();
                resolve(input.files.length);
            } catch (e) {
                reject(e);
            }
        }));
    });
    await (await page.$("#copy-in")).uploadFile(folder);
    return page.evaluate(() => window.copied);
}

module.exports = { copyIn };
