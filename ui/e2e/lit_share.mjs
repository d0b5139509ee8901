// How much of a box, as the engine draws it on screen, is not near black:
// a video that has lost its picture shows black however its element reports.

/** The share of `[left, top, width, height]` (CSS pixels of the view) lit in a fresh screenshot. */
export async function lit_share_of_box(driver, [left, top, width, height]) {
  return driver.executeAsyncScript((png, [x, y, w, h], done) => {
    const picture = new Image();
    picture.onload = () => {
      const scale = picture.width / innerWidth;
      const canvas = document.createElement('canvas');
      [canvas.width, canvas.height] = [picture.width, picture.height];
      const context = canvas.getContext('2d');
      context.drawImage(picture, 0, 0);
      const pixels = context.getImageData(Math.round(x * scale), Math.round(y * scale),
        Math.max(1, Math.round(w * scale)), Math.max(1, Math.round(h * scale))).data;
      let lit = 0;
      for (let i = 0; i < pixels.length; i += 4)
        lit += pixels[i] + pixels[i + 1] + pixels[i + 2] > 90 ? 1 : 0;
      done(lit / (pixels.length / 4));
    };
    picture.onerror = () => done(-1);
    picture.src = `data:image/png;base64,${png}`;
  }, await driver.takeScreenshot(), [left, top, width, height]);
}

