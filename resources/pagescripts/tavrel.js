// The page scripts of the program's text views. They run in the program's own world of the
// page: the document's own scripts never run, and nothing here is visible to them. The document's
// master copy lives in the program, which answers lookup-table, style and editing questions
// itself; the page shows the document and reports what only it knows, its layout.
(function () {
    'use strict';
    if (typeof window.VKT !== 'undefined')
        return;
    var host = window.TavrelHost;
    var VKT = { Tavrel: {} };
    window.VKT = VKT;

    // The program's callbacks, reached as window.Native by the scripts of this world.
    window.Native = {
        webViewDidGenerateTextLUTData: function (data) {
            host.post('webViewDidGenerateTextLUTData', data);
        },
        webViewDidApplyTransformation: function (result) {
            host.post('webViewDidApplyTransformation', result === undefined ? null : result);
        },
        webViewCollectedUnsupportedElementTags: function (tags) {
            host.post('webViewCollectedUnsupportedElementTags', tags);
        }
    };
    window.WebViewProxy = {
        webViewConsoleLog_: function (message) { console.log(String(message)); }
    };
})();
