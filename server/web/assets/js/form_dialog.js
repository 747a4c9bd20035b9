import { byId, openModal, setBusy, showErrorBox } from './dom.js';

// A modal form: on submit it checks the rules, sends, and closes with what
// send() answered; a failure stays in the dialog's error box with the values
// typed. `ids` names the dialog, form, submit and cancel buttons and error box.
export function openFormDialog({ ids, fields, busyLabel, check, send, cancelled }) {
  const submit = byId(ids.submit);
  const cancel = byId(ids.cancel);
  const errorBox = byId(ids.error);
  fields.showErrors({});
  showErrorBox(errorBox, '');
  const modal = openModal(byId(ids.dialog));
  Object.values(fields.inputs)[0].focus();

  const setWorking = (busy) => {
    modal.setBusy(busy);
    setBusy(submit, busy, busyLabel);
    submit.disabled = busy;
    cancel.disabled = busy;
    fields.setDisabled(busy);
  };

  cancel.addEventListener('click', () => modal.finish(cancelled), { signal: modal.signal });
  byId(ids.form).addEventListener(
    'submit',
    async (event) => {
      event.preventDefault();
      if (submit.disabled) return;
      const values = fields.values();
      if (!fields.showErrors(check(values))) return;
      setWorking(true);
      showErrorBox(errorBox, '');
      try {
        const result = await send(values);
        setWorking(false);
        modal.finish(result);
      } catch (error) {
        setWorking(false);
        showErrorBox(errorBox, error.message.replace(/^Exception: /, ''));
      }
    },
    { signal: modal.signal },
  );
  return modal.done;
}
