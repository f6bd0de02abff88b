#pragma once
// Data-aware controls that hold typed text until they are left (TDBEdit) register here.
// The dataset calls FlushEdits before every post and before its cursor leaves an edited row,
// so typed text is never dropped, whoever posts; a refused text stops the post and stays.

class TDataSet;

class TDataLink {
public:
    TDataLink();
    virtual ~TDataLink();
    TDataLink(const TDataLink &) = delete;
    TDataLink &operator=(const TDataLink &) = delete;

    // The dataset the control is bound to now, or null.
    virtual TDataSet *LinkedDataSet() const = 0;
    virtual bool HasPendingEdit() const = 0;
    // Writes the pending text to the field; throws (EValidationError) when the text is no
    // value of the field, keeping the text.
    virtual void UpdateRecord() = 0;
};

// Writes the pending text of every control bound to dataSet, in the order the controls were
// made; the first refusal stops it and is thrown.
void FlushEdits(TDataSet &dataSet);

