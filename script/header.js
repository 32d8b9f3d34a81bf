//Version_JS;Version_ZAvozizMin;Version_CEF4Min
//2.0.0;4.0.3.4;78.3.0
/**
 * js.abr: Mensora's automation script for the chat service's own web page.
 *
 * The first two lines are the script's header (column names and their values, separated by
 * semicolons, each line behind a two-character comment marker); the host reads them before it
 * accepts the script:
 *  - Version_JS          the version of this script;
 *  - Version_ZAvozizMin  the oldest engine this script works with;
 *  - Version_CEF4Min     the oldest embedded browser runtime this script works with.
 *
 * The build joins this header, the pinned in-page library (third_party/wa-js, which defines
 * `window.WPP` on the service's page) and our adapter (script/*.js). The adapter provides what
 * the host calls:
 *  - `window.WAPI`, the automation interface of the host's command scripts;
 *  - the global functions `getMyNumber()`, `startMonitor(intervalSeconds)`, `stopMonitor()` and
 *    `SetConsoleMessage(name, text)`,
 * and answers on the page's console, one JSON line per answer:
 *
 *     {"name": <answer name>, "result": <payload as a JSON text>}
 *
 * For a page that provides its own `window.WPP` the build also writes a variant without the
 * library (js-adapter.abr).
 */
