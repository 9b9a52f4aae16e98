// Share: a link to the session in the address bar and on the clipboard, in a box that says
// whether it was copied, shows the link to copy by hand, offers the system's share sheet where
// the browser has one, and closes with its Close or ESC. The box lies over the lines under the
// canvas (the state and the controls, and the history bar where those two are too short for
// it), its foot on the controls' foot where that keeps it clear of the picture: out of the flow,
// so the canvas keeps its size, and clear of the touch pad wherever they leave it the room.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const box = $('share-box');
  const field = $('share-link');
  const said = $('share-said');
  const send = $('share-send');
  const Copied = 'Link copied';
  const NotCopied = 'Not copied (the browser did not let the page): copy the link by hand.';
  const NotSent = 'The link could not be sent: copy it instead.';

  function tell(words) {
    said.textContent = words;
    KP.say(words);
    place();
  }

  async function copy(link) {
    try {
      await navigator.clipboard.writeText(link);
      return true;
    } catch (e) {
      return false;  // no clipboard, or not allowed here
    }
  }

  async function share() {
    const hash = '#' + await KP.store.makeLink(KP.store.sharedText());
    history.replaceState(null, '', hash);
    KP.store.tabSet(KP.store.tabLink, hash);  // a reload goes on with this session
    field.value = location.href;
    said.textContent = '';
    send.hidden = !(typeof navigator.share === 'function' &&
      (typeof navigator.canShare !== 'function' || navigator.canShare({ url: field.value })));
    box.hidden = false;
    place();
    if (await copy(field.value)) {
      tell(Copied);
      canvas.focus();
    } else {
      tell(NotCopied);
      field.focus();  // selected whole, to copy by hand
    }
  }

  function place() {
    if (box.hidden) return;
    const bar = $('bar').getBoundingClientRect();
    box.style.minWidth = Math.min(bar.width, window.innerWidth - 16) + 'px';  // every control under it
    box.style.left = (bar.left + bar.width / 2) + 'px';  // the touch pad's sides may differ
    // Its foot on the controls' foot, or lower (over the history bar) where the state's line
    // above them is too short to hold it clear of the picture.
    const picture = canvas.getBoundingClientRect();
    box.style.top = Math.max(0, bar.bottom - box.offsetHeight, canvas.hidden ? 0 : picture.bottom) + 'px';
  }
  window.addEventListener('resize', place);
  if (window.ResizeObserver) new ResizeObserver(place).observe(canvas);

  function close() {
    if (box.hidden) return;
    const hadFocus = box.contains(document.activeElement);
    box.hidden = true;
    if (hadFocus || document.activeElement === document.body) canvas.focus();
  }

  // The system's share sheet (a phone's): cancelling it says nothing.
  async function sendLink() {
    try {
      await navigator.share({ title: 'keypaint', url: field.value });
    } catch (e) {
      if (e && e.name !== 'AbortError') tell(NotSent);
    }
  }

  KP.button('share', share);
  KP.button('share-close', close);
  KP.button('share-send', sendLink);
  field.addEventListener('focus', () => field.select());
  box.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape') return;
    e.preventDefault();
    close();
  });
})();
