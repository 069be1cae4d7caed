"use strict";
bindButton("b1", async () => {
  const r = await bridge.call("toggle_settings");
  note("gear visible=" + r.visible);
});
bindButton("b2", async () => {
  const r = await bridge.call("toggle_click_through_mode");
  note("mouse click_through=" + r.click_through);
});
bindButton("b3", () => bridge.call("close_overlay"));
