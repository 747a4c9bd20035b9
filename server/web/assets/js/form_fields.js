import { byId, setFieldError } from './dom.js';

// A form's fields by key: reads values, shows each rule's message under its
// field and puts the focus on the first field that failed.
export class FormFields {
  constructor(ids) {
    this.inputs = Object.fromEntries(Object.entries(ids).map(([key, id]) => [key, byId(id)]));
  }

  values() {
    return Object.fromEntries(Object.entries(this.inputs).map(([key, input]) => [key, input.value]));
  }

  fill(values) {
    for (const [key, input] of Object.entries(this.inputs)) input.value = values[key] ?? '';
  }

  showErrors(errors) {
    for (const [key, input] of Object.entries(this.inputs)) setFieldError(input, errors[key]);
    const first = Object.keys(this.inputs).find((key) => errors[key]);
    if (first) this.inputs[first].focus();
    return !first;
  }

  setDisabled(disabled) {
    for (const input of Object.values(this.inputs)) input.disabled = disabled;
  }
}
