/* What the overlay's drawing stack costs before any of the program: the five windows the overlay
 * opens on a 1920 x 1080 screen (frameless, transparent, kept above, the settings window realised
 * but hidden), each holding a WebKit view related to the first so that all five share one web
 * process, composited as the overlay asks, with the environment the overlay sets by default, and
 * each showing an empty page. No data, no log reader, no pushes. tools/measure_overlay.py --floor
 * builds it with the system's compiler and measures it as it measures the overlay.
 *
 * Usage: overlay_floor [N]   (the first N windows, 1 to 5; default 5)
 */
#include <gtk/gtk.h>
#include <stdlib.h>
#include <webkit2/webkit2.h>

static gboolean clear_background(GtkWidget* w, cairo_t* cr, gpointer data) {
  (void)w;
  (void)data;
  cairo_save(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
  return FALSE;
}

int main(int argc, char** argv) {
  static const struct {
    int x, y, w, h;
  } place[5] = {{0, 10, 279, 100},
                {1641, 10, 279, 100},
                {0, 110, 276, 800},
                {1644, 110, 276, 800},
                {600, 270, 720, 540}};
  int n = argc > 1 ? atoi(argv[1]) : 5;
  if (n < 1 || n > 5) {
    g_printerr("overlay_floor: N is 1 to 5\n");
    return 2;
  }
  gdk_set_allowed_backends("x11");
  /* The overlay's defaults (src/platform/gtk_toolkit.cpp); a value already set wins. */
  g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
  g_setenv("WEBKIT_SKIA_CPU_PAINTING_THREADS", "0", FALSE);
  g_setenv("LP_NUM_THREADS", "0", FALSE);
  g_setenv("JSC_useJIT", "false", FALSE);
  if (!gtk_init_check(&argc, &argv)) {
    g_printerr("overlay_floor: no X display\n");
    return 1;
  }
  WebKitWebView* first = NULL;
  for (int i = 0; i < n; ++i) {
    GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* gw = GTK_WINDOW(win);
    gtk_window_set_decorated(gw, FALSE);
    gtk_window_set_resizable(gw, FALSE);
    gtk_window_set_default_size(gw, place[i].w, place[i].h);
    gtk_window_move(gw, place[i].x, place[i].y);
    gtk_window_set_keep_above(gw, TRUE);
    gtk_window_set_skip_taskbar_hint(gw, TRUE);
    gtk_window_set_skip_pager_hint(gw, TRUE);
    GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(win));
    if (rgba) gtk_widget_set_visual(win, rgba);
    gtk_widget_set_app_paintable(win, TRUE);
    g_signal_connect(win, "draw", G_CALLBACK(clear_background), NULL);
    WebKitWebView* view;
    if (first) {
      view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(first));
    } else {
      WebKitSettings* settings = webkit_settings_new();
      webkit_settings_set_hardware_acceleration_policy(settings,
                                                       WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
      webkit_settings_set_enable_page_cache(settings, FALSE);
      view = first = WEBKIT_WEB_VIEW(webkit_web_view_new_with_settings(settings));
      g_object_unref(settings);
      webkit_web_context_set_cache_model(webkit_web_view_get_context(view),
                                         WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    }
    GdkRGBA clear = {0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &clear);
    g_signal_connect(view, "draw", G_CALLBACK(clear_background), NULL);
    gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(view));
    webkit_web_view_load_html(view, "<!doctype html><html><body></body></html>", NULL);
    gtk_widget_show(GTK_WIDGET(view));
    if (i == 4) {
      gtk_widget_realize(win);
    } else {
      gtk_widget_show(win);
    }
  }
  gtk_main();
  return 0;
}
