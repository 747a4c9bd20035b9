// Small helpers shared by the console's views. Server values only ever reach
// the page through textContent or attributes set here, never as markup.

export function byId(id) {
  return document.getElementById(id);
}

export function show(element, visible) {
  element.hidden = !visible;
}

export function element(tag, { className, text, attributes } = {}) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  for (const [name, value] of Object.entries(attributes || {})) node.setAttribute(name, value);
  return node;
}

export function setFieldError(input, message) {
  const holder = input.closest('.field');
  const text = holder ? holder.querySelector('.field-error') : null;
  if (text) text.textContent = message || '';
  input.setAttribute('aria-invalid', message ? 'true' : 'false');
  if (holder) holder.classList.toggle('invalid', Boolean(message));
}

export function showErrorBox(box, message) {
  box.textContent = message || '';
  box.hidden = !message;
}

// Every edit turned into capitals as it is typed, the caret left where it was.
export function upperCaseAsTyped(input) {
  input.addEventListener('input', () => {
    const upper = input.value.toUpperCase();
    if (upper === input.value) return;
    const { selectionStart, selectionEnd } = input;
    input.value = upper;
    input.setSelectionRange(selectionStart, selectionEnd);
  });
}

// A button that shows progress: its label is swapped while busy.
export function setBusy(button, busy, busyLabel) {
  if (busy) {
    button.dataset.label = button.textContent;
    button.replaceChildren(element('span', { className: 'spinner small', attributes: { 'aria-hidden': 'true' } }), busyLabel || '');
    button.classList.add('busy');
  } else if (button.dataset.label !== undefined) {
    button.textContent = button.dataset.label;
    delete button.dataset.label;
    button.classList.remove('busy');
  }
}

let snackbarTimer = 0;

// The short message at the bottom of the page.
export function snackbar(message, tone = 'neutral') {
  const bar = byId('snackbar');
  bar.textContent = message;
  bar.className = `snackbar ${tone}`;
  bar.hidden = false;
  clearTimeout(snackbarTimer);
  snackbarTimer = setTimeout(() => {
    bar.hidden = true;
  }, 5000);
}

export function hideSnackbar() {
  clearTimeout(snackbarTimer);
  byId('snackbar').hidden = true;
}

// Opens a modal <dialog>; Escape acts as Cancel except while a request runs.
// However the dialog closes (finish(), or the console closing every dialog
// when the session ends), `done` settles and the listeners added with
// `signal` go away, so a later opening starts clean.
export function openModal(dialog) {
  const controller = new AbortController();
  let busy = false;
  let result;
  let resolve;
  const done = new Promise((r) => {
    resolve = r;
  });
  dialog.addEventListener(
    'close',
    () => {
      controller.abort();
      resolve(result);
    },
    { once: true },
  );
  const finish = (value) => {
    result = value;
    dialog.close();
  };
  dialog.addEventListener(
    'cancel',
    (event) => {
      event.preventDefault();
      if (!busy) finish(undefined);
    },
    { signal: controller.signal },
  );
  dialog.showModal();
  return {
    done,
    finish,
    signal: controller.signal,
    setBusy(value) {
      busy = value;
    },
  };
}
